// CommandLine: the process's command line as the browser gave it, split into switches and loose
// arguments.
//
//   tessel_iehost.exe --channel=1234.1 /Type=removecacheie -- --not-a-switch
//
// Switches start with "--", "-" or "/" (tested in that order); the name ends at the first "=",
// the value follows it. Names are kept lower-case and narrow; a later switch with the same name
// replaces the earlier value. An argument that is exactly "--" ends the switches: it and every
// argument after it are loose arguments (the "--" itself is dropped).
//
// This class only parses: the Windows layer splits the system's command line into arguments
// (base/win/command_line.h) and installs the process instance.
#ifndef TESSEL_BASE_COMMAND_LINE_H_
#define TESSEL_BASE_COMMAND_LINE_H_

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class CommandLine {
 public:
  // command_line: the whole text (white space around it is trimmed); arguments: that text as the
  // system splits it, the program first.
  CommandLine(std::u16string_view command_line, std::span<const std::u16string> arguments);

  // The process's instance: set once at start-up, never destroyed. Null before it is set.
  static void InitForCurrentProcess(CommandLine command_line);
  [[nodiscard]] static const CommandLine* ForCurrentProcess() noexcept;

  [[nodiscard]] const std::u16string& command_line_string() const noexcept {
    return command_line_string_;
  }
  [[nodiscard]] const std::u16string& program() const noexcept { return program_; }
  [[nodiscard]] const std::vector<std::u16string>& loose_values() const noexcept {
    return loose_values_;
  }

  // Whether the switch was given (with or without a value). The name is compared lower-cased.
  [[nodiscard]] bool HasSwitch(std::string_view name) const;
  // The switch's value, or an empty string when it is absent.
  [[nodiscard]] std::u16string GetSwitchValue(std::string_view name) const;
  // The same value narrowed to 8-bit characters (see NarrowToAscii).
  [[nodiscard]] std::string GetSwitchValueNarrow(std::string_view name) const;

 private:
  std::u16string command_line_string_;
  std::u16string program_;
  std::map<std::string, std::u16string, std::less<>> switches_;
  std::vector<std::u16string> loose_values_;
};

// White space of the command line: the ASCII controls 9-13, space and the Unicode spaces.
[[nodiscard]] std::u16string_view TrimWhitespace(std::u16string_view text) noexcept;

// Narrows UTF-16 text unit by unit: ASCII stays, anything else becomes '?', so that no character
// outside ASCII can turn into a different ASCII one (a path separator, a switch prefix).
[[nodiscard]] std::string NarrowToAscii(std::u16string_view text);

// ASCII letters lower-cased; other bytes unchanged.
[[nodiscard]] std::string ToLowerAscii(std::string_view text);

}  // namespace base

#endif  // TESSEL_BASE_COMMAND_LINE_H_
