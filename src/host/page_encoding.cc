/*
 * Translates between the browser's charset names and the control's encoding commands: CommandIdFor
 * looks a name up in a fixed table, and NormalizeCharset rewrites a charset into the spellings
 * that table uses. The lookup is exact, letter case included, so "utf-8" yields 0 while "UTF-8"
 * yields its command.
 */
#include "host/page_encoding.h"

#include <map>

namespace page_encoding {

namespace {

const std::map<std::string, std::int32_t>& Table() {
  // Built on first use, kept to process exit. Several names share one command.
  static const auto* const table = new std::map<std::string, std::int32_t>{
      {"UTF-8", 3641},        {"GBK", 3620},          {"gb18030", 3619},
      {"ISO-8859-7", 3628},   {"windows-1256", 3612}, {"Big5", 3622},
      {"UTF-16LE", 3641},     {"ISO-8859-6", 3611},   {"ISO-8859-10", 3617},
      {"Big5-HKSCS", 3622},   {"windows-1250", 3618}, {"ISO-8859-2", 3617},
      {"windows-1253", 3629}, {"ISO-8859-8", 3631},   {"ISO-8859-8-I", 3632},
      {"windows-1255", 3633}, {"macintosh", 3644},    {"ISO-8859-15", 3644},
      {"windows-1252", 3645}, {"ISO-8859-1", 3644},   {"KOI8-U", 3626},
      {"KOI8-R", 3625},       {"windows-1251", 3627}, {"windows-1258", 3643},
      {"ISO-8859-5", 3624},   {"windows-1254", 3640}, {"windows-874", 3638},
      {"ISO-2022-JP", 3635},  {"EUC-JP", 3635},       {"Shift_JIS", 3636},
      {"ISO-8859-3", 3617},   {"ISO-8859-16", 3617},  {"ISO-8859-14", 3617},
      {"windows-949", 3637},  {"windows-1257", 3615}, {"ISO-8859-13", 3614},
      {"ISO-8859-4", 3614},
  };
  return *table;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::int32_t CommandIdFor(const std::string& name) {
  const auto& table = Table();
  const auto it = table.find(name);
  return it == table.end() ? 0 : it->second;
}

std::string NormalizeCharset(std::string_view charset) {
  std::string name(charset);
  // Upper-casing first makes the later tests ignore case: "big5-hkscs" becomes "BIG5-HKSCS" and
  // returns "Big5".
  for (char& c : name) c = AsciiUpper(c);
  if (name.starts_with("WINDOWS-")) {
    // Windows code pages go back to all lower case, as the table spells them: "Windows-1252"
    // becomes "windows-1252".
    for (char& c : name) c = AsciiLower(c);
    return name;
  }
  if (name.starts_with("BIG5")) return "Big5";
  if (name == "GB18030") return "gb18030";
  if (name == "SHIFT_JIS") return "Shift_JIS";
  if (name == "GB2312") return "GBK";
  // Other names stay in capitals: "koi8-r" becomes "KOI8-R", which the table has.
  return name;
}

}  // namespace page_encoding
