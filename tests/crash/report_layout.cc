#include "tests/crash/report_layout.h"

namespace crash_test {
namespace {

constexpr std::string_view kDelimiter = "-----------------------------7d9114302a0cb6";
constexpr std::string_view kClosing = "-----------------------------7d9114302a0cb6--\r\n";
constexpr std::string_view kTextStart = "\r\nContent-Disposition: form-data; name=\"";
constexpr std::string_view kFileMiddle = "\"; filename=\"";
constexpr std::string_view kFileEnd = "\"\r\nContent-Type: application/octet-stream\r\n\r\n";

bool Consume(std::string_view& rest, std::string_view expected) {
  if (rest.substr(0, expected.size()) != expected) return false;
  rest.remove_prefix(expected.size());
  return true;
}

// Reads up to (not including) `end`, which must follow.
std::optional<std::string> Until(std::string_view& rest, std::string_view end) {
  const std::size_t at = rest.find(end);
  if (at == std::string_view::npos) return std::nullopt;
  std::string value(rest.substr(0, at));
  rest.remove_prefix(at + end.size());
  return value;
}

}  // namespace

std::optional<ReportLayout> ParseReportBody(std::string_view body, std::string& error) {
  // The closing line ends the body, and the file's bytes may contain anything: cut it off first.
  if (body.size() < kClosing.size() || body.substr(body.size() - kClosing.size()) != kClosing) {
    error = "the body does not end with the closing line";
    return std::nullopt;
  }
  std::string_view rest = body.substr(0, body.size() - kClosing.size());
  ReportLayout layout;
  while (!rest.empty()) {
    if (!Consume(rest, kDelimiter) || !Consume(rest, kTextStart)) {
      error = "part " + std::to_string(layout.texts.size()) + " does not start with the boundary";
      return std::nullopt;
    }
    const std::size_t quote = rest.find('"');
    if (quote == std::string_view::npos) {
      error = "unterminated field name";
      return std::nullopt;
    }
    std::string name(rest.substr(0, quote));
    if (rest.substr(quote, kFileMiddle.size()) == kFileMiddle) {
      rest.remove_prefix(quote + kFileMiddle.size());
      const std::optional<std::string> file_name = Until(rest, kFileEnd);
      // The file part is last: its bytes run to the "\r\n" before the closing line.
      if (!file_name || rest.size() < 2 || rest.substr(rest.size() - 2) != "\r\n") {
        error = "malformed file part";
        return std::nullopt;
      }
      layout.file_field = std::move(name);
      layout.file_name = *file_name;
      layout.file_bytes = std::string(rest.substr(0, rest.size() - 2));
      return layout;
    }
    rest.remove_prefix(quote);
    if (!Consume(rest, "\"\r\n\r\n")) {
      error = "malformed header of text part " + name;
      return std::nullopt;
    }
    // A value runs to the "\r\n" before the next delimiter (or the end of the parts).
    const std::size_t next = rest.find(std::string("\r\n").append(kDelimiter));
    const std::size_t end = next == std::string_view::npos ? rest.size() - 2 : next;
    if (rest.size() < 2 || rest.substr(end, 2) != "\r\n") {
      error = "text part " + name + " does not end with a line break";
      return std::nullopt;
    }
    layout.texts.emplace_back(std::move(name), std::string(rest.substr(0, end)));
    rest.remove_prefix(end + 2);
  }
  return layout;
}

}  // namespace crash_test
