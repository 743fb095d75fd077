// Takes a received crash report body apart, accepting only the exact layout: text parts, then at
// most one file part, then the closing line, with nothing before, between or after.
#ifndef TESSEL_TESTS_CRASH_REPORT_LAYOUT_H_
#define TESSEL_TESTS_CRASH_REPORT_LAYOUT_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crash_test {

struct ReportLayout {
  std::vector<std::pair<std::string, std::string>> texts;  // name, value in body order
  std::string file_field;                                  // empty when there is no file part
  std::string file_name;
  std::string file_bytes;
};

// The parts of `body`, or nothing (with the reason in `error`) when it strays from the layout.
[[nodiscard]] std::optional<ReportLayout> ParseReportBody(std::string_view body,
                                                          std::string& error);

}  // namespace crash_test

#endif  // TESSEL_TESTS_CRASH_REPORT_LAYOUT_H_
