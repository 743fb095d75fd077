// One entry of the stand-in control's call log and its text form, shared by the control (which
// writes it) and the test channel's client (which reads it). No Windows header.
//
// Text form, one line per entry, fields separated by tabs:
//   <seq> \t <control> \t <kind> \t <name> [\t <key>=<value>]...
// seq counts entries of the process from 1; control is the control's number (0: none). kind is
//   call    the host called the control ("Navigate2", "ExecWB", "SetObjectRects", ...)
//   event   the control fired a DWebBrowserEvents2 event ("BeforeNavigate2", ...)
//   site    the control called its container ("GetHostInfo", "ShowContextMenu", ...)
//   note    what the control did on its own ("OwnContextMenu", "MessageBoxShown", ...)
//   channel a request of the test channel
// Values are UTF-8 with backslash, tab, carriage return and line feed escaped as \\ \t \r \n.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_CHANNEL_LOG_LINE_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_CHANNEL_LOG_LINE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

struct LogEntry {
  uint64_t seq = 0;
  int control = 0;
  std::string kind;
  std::string name;
  std::vector<std::pair<std::string, std::string>> fields;

  // The value of a field, or nullopt.
  [[nodiscard]] std::optional<std::string> Field(std::string_view key) const;
  // "kind name", as tests name entries.
  [[nodiscard]] std::string Title() const { return kind + " " + name; }
};

[[nodiscard]] std::string FormatLogLine(const LogEntry& entry);
[[nodiscard]] std::optional<LogEntry> ParseLogLine(std::string_view line);

[[nodiscard]] std::string EscapeLogValue(std::string_view value);
[[nodiscard]] std::string UnescapeLogValue(std::string_view value);

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_CHANNEL_LOG_LINE_H_
