// Reads the loopback test server's request log (one JSON object a line: method, path, headers as
// [name, value] pairs, body as base64).
#ifndef TESSEL_TESTS_CRASH_REQUEST_LOG_H_
#define TESSEL_TESTS_CRASH_REQUEST_LOG_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crash_test {

struct LoggedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Values of the headers called `name` (any letter case), in order.
  [[nodiscard]] std::vector<std::string> HeaderValues(std::string_view name) const;
};

// The requests in the log file at `path`; lines that do not parse are skipped.
[[nodiscard]] std::vector<LoggedRequest> ReadRequestLog(const std::string& path);

// Under Wine, the drive Z: is the Linux root: "/tmp/x.log" is "Z:\tmp\x.log".
[[nodiscard]] std::string WinePathOfUnixPath(std::string_view unix_path);

}  // namespace crash_test

#endif  // TESSEL_TESTS_CRASH_REQUEST_LOG_H_
