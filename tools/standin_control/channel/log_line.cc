/*
 * Converts call-log entries to and from one tab-separated line. FormatLogLine writes seq, control,
 * kind, name and then key=value fields, escaping every text with EscapeLogValue so no value holds
 * a raw tab or line break. ParseLogLine splits on tabs and reverses this with UnescapeLogValue.
 * Because escaping removes every tab and newline, many lines can be joined by line feeds and split
 * again without ambiguity.
 */
#include "channel/log_line.h"

#include <charconv>

namespace standin {
namespace {

// Returns one piece more than there are tabs, so an empty line yields a single empty piece and
// "a\t" yields "a" and "".
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

// Succeeds only when the whole text is a number that fits Int; "12x", "" and an overflowing value
// all fail.
template <class Int>
bool ParseInt(std::string_view text, Int& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

// Searches linearly, so with duplicate keys the first one wins.
std::optional<std::string> LogEntry::Field(std::string_view key) const {
  for (const auto& [k, v] : fields) {
    if (k == key) return v;
  }
  return std::nullopt;
}

std::string EscapeLogValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// A backslash before t, r or n gives that control character; before any other character, such as a
// second backslash, it gives that character; a lone trailing backslash is kept as is.
std::string UnescapeLogValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out.push_back(value[i]);
      continue;
    }
    const char next = value[++i];
    out.push_back(next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next);
  }
  return out;
}

std::string FormatLogLine(const LogEntry& entry) {
  std::string line = std::to_string(entry.seq);
  line.append("\t").append(std::to_string(entry.control));
  line.append("\t").append(EscapeLogValue(entry.kind));
  line.append("\t").append(EscapeLogValue(entry.name));
  for (const auto& [key, value] : entry.fields) {
    line.append("\t").append(EscapeLogValue(key)).append("=").append(EscapeLogValue(value));
  }
  return line;
}

std::optional<LogEntry> ParseLogLine(std::string_view line) {
  const std::vector<std::string_view> parts = SplitTabs(line);
  // Fewer than four pieces means seq, control, kind or name is missing.
  if (parts.size() < 4) return std::nullopt;
  LogEntry entry;
  if (!ParseInt(parts[0], entry.seq) || !ParseInt(parts[1], entry.control)) return std::nullopt;
  entry.kind = UnescapeLogValue(parts[2]);
  entry.name = UnescapeLogValue(parts[3]);
  for (size_t i = 4; i < parts.size(); ++i) {
    // Splits at the first '=', so a value may itself contain '='; a field without one rejects the
    // whole line.
    const size_t equals = parts[i].find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    entry.fields.emplace_back(UnescapeLogValue(parts[i].substr(0, equals)),
                              UnescapeLogValue(parts[i].substr(equals + 1)));
  }
  return entry;
}

}  // namespace standin
