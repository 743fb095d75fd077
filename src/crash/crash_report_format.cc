/*
 * Turns numbers and paths into the UTF-16 texts of the report's fields and builds the upload
 * address. Each formatter appends its digits by hand into a fresh std::u16string, with no locale
 * or formatting library involved.
 */
#include "crash/crash_report_format.h"

namespace {

// Digits come out least significant first into a 20-unit array, which holds all 20 decimal digits
// of the largest uint64, and are then pushed back in reverse. The do-while writes "0" for zero.
void AppendDecimal(std::u16string& out, std::uint64_t value) {
  char16_t digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out.push_back(digits[--count]);
}

}  // namespace

std::u16string FormatFileVersion(std::uint32_t version_ms, std::uint32_t version_ls) {
  std::u16string text;
  AppendDecimal(text, version_ms >> 16);
  text.push_back(u'.');
  AppendDecimal(text, version_ms & 0xFFFF);
  text.push_back(u'.');
  AppendDecimal(text, version_ls >> 16);
  text.push_back(u'.');
  AppendDecimal(text, version_ls & 0xFFFF);
  return text;
}

std::u16string FormatHex32(std::uint64_t value) {
  constexpr std::u16string_view kDigits = u"0123456789abcdef";
  int digit_count = 8;
  while (digit_count < 16 && (value >> (4 * digit_count)) != 0) ++digit_count;
  std::u16string text = u"0x";
  for (int i = digit_count - 1; i >= 0; --i) text.push_back(kDigits[(value >> (4 * i)) & 0xF]);
  return text;
}

std::u16string FormatOsVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                               std::u16string_view service_pack) {
  std::u16string text;
  AppendDecimal(text, major);
  text.push_back(u'.');
  AppendDecimal(text, minor);
  text.push_back(u'.');
  AppendDecimal(text, build);
  text.push_back(u' ');
  text.append(service_pack);
  return text;
}

std::u16string_view FileNamePart(std::u16string_view path) noexcept {
  const std::size_t separator = path.find_last_of(u"\\/");
  return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

std::u16string CrashReportUrl(std::u16string_view server) {
  std::u16string url(server);
  // A slash is added only when it is missing, so a trailing '/' is never doubled; an empty server
  // gives "/" followed by the path and query.
  if (url.empty() || url.back() != u'/') url.push_back(u'/');
  url.append(kCrashReportPathAndQuery);
  return url;
}
