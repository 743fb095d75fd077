/*
 * Parses a command line that the platform has already split into arguments. The first argument
 * becomes the program, and each later one becomes either a switch, stored under a lower-cased
 * ASCII name, or a loose value kept in order. The constructor does all the trimming and splitting,
 * so the lookups only lower-case the requested name and search the map. One process-wide instance
 * lives behind a file-level pointer: InitForCurrentProcess creates or overwrites it, and
 * ForCurrentProcess returns it.
 */
#include "base/command_line.h"

#include <array>
#include <memory>

namespace base {
namespace {

// The prefixes are tested in this order, so "--" must come before "-". Otherwise "--channel=1"
// would lose one character instead of two and be stored as "-channel".
constexpr std::array<std::u16string_view, 3> kSwitchPrefixes = {u"--", u"-", u"/"};
constexpr std::u16string_view kSwitchTerminator = u"--";

constexpr bool IsWhitespace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Leaked on purpose: the process instance lives until the process ends.
CommandLine* g_current = nullptr;

}  // namespace

std::u16string_view TrimWhitespace(std::u16string_view text) noexcept {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsWhitespace(text[begin])) ++begin;
  while (end > begin && IsWhitespace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string NarrowToAscii(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

CommandLine::CommandLine(std::u16string_view command_line,
                         std::span<const std::u16string> arguments)
    : command_line_string_(TrimWhitespace(command_line)) {
  // With no arguments, program_, the switches and the loose values all stay empty, and only the
  // trimmed text is kept.
  if (arguments.empty()) return;
  program_ = TrimWhitespace(arguments.front());
  bool parse_switches = true;
  for (const std::u16string& raw : arguments.subspan(1)) {
    const std::u16string_view argument = TrimWhitespace(raw);
    // The comparison happens after trimming, so " -- " also ends the switches. Once switch parsing
    // is off, a later "--" is kept as a loose value.
    if (parse_switches && argument == kSwitchTerminator) {
      parse_switches = false;
      continue;
    }
    std::u16string_view rest;
    bool is_switch = false;
    if (parse_switches) {
      for (const std::u16string_view prefix : kSwitchPrefixes) {
        if (argument.starts_with(prefix)) {
          rest = argument.substr(prefix.size());
          is_switch = true;
          break;
        }
      }
    }
    if (!is_switch) {
      loose_values_.emplace_back(argument);
      continue;
    }
    // For "/Type=removecacheie", rest is "Type=removecacheie", so "type" maps to "removecacheie".
    // Without "=", npos makes the name the whole rest and the value empty, so a bare "--x" still
    // satisfies HasSwitch("x").
    const std::size_t equals = rest.find(u'=');
    const std::u16string_view name = rest.substr(0, equals);
    const std::u16string_view value =
        equals == std::u16string_view::npos ? std::u16string_view() : rest.substr(equals + 1);
    switches_.insert_or_assign(ToLowerAscii(NarrowToAscii(name)), std::u16string(value));
  }
}

void CommandLine::InitForCurrentProcess(CommandLine command_line) {
  // A second call assigns into the existing object, so pointers already returned by
  // ForCurrentProcess stay valid and see the new contents.
  if (g_current) {
    *g_current = std::move(command_line);
  } else {
    g_current = new CommandLine(std::move(command_line));
  }
}

const CommandLine* CommandLine::ForCurrentProcess() noexcept { return g_current; }

bool CommandLine::HasSwitch(std::string_view name) const {
  return switches_.find(ToLowerAscii(name)) != switches_.end();
}

std::u16string CommandLine::GetSwitchValue(std::string_view name) const {
  const auto it = switches_.find(ToLowerAscii(name));
  return it == switches_.end() ? std::u16string() : it->second;
}

std::string CommandLine::GetSwitchValueNarrow(std::string_view name) const {
  return NarrowToAscii(GetSwitchValue(name));
}

}  // namespace base
