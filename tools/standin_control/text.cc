/*
 * Converts between wide strings and UTF-8, and decodes bytes named by an HTTP or HTML charset
 * through a fixed name-to-code-page table. DecodeBytes resolves the name with CodePageOfCharset
 * and assembles UTF-16LE by hand. For other code pages it calls MultiByteToWideChar twice, first
 * for the length and then to fill the buffer. All name matching uses the ordinal, case-insensitive
 * compare in EqualsNoCase.
 */
#include "text.h"

#include <windows.h>

#include <array>
#include <climits>

namespace standin {
namespace {

struct CharsetCodePage {
  std::wstring_view name;
  unsigned code_page;
};

// Lookup is a linear scan over this table, and several aliases share one code page: utf-8, utf8
// and unicode-1-1-utf-8 all give CP_UTF8.
constexpr std::array<CharsetCodePage, 40> kCharsets = {{
    {L"utf-8", CP_UTF8},     {L"utf8", CP_UTF8},       {L"unicode-1-1-utf-8", CP_UTF8},
    {L"utf-16", 1200},       {L"utf-16le", 1200},      {L"windows-1252", 1252},
    {L"iso-8859-1", 28591},  {L"us-ascii", 20127},     {L"ascii", 20127},
    {L"iso-8859-2", 28592},  {L"iso-8859-3", 28593},   {L"iso-8859-4", 28594},
    {L"iso-8859-5", 28595},  {L"iso-8859-6", 28596},   {L"iso-8859-7", 28597},
    {L"iso-8859-8", 28598},  {L"iso-8859-8-i", 38598}, {L"iso-8859-9", 28599},
    {L"iso-8859-13", 28603}, {L"iso-8859-15", 28605},  {L"windows-1250", 1250},
    {L"windows-1251", 1251}, {L"windows-1253", 1253},  {L"windows-1254", 1254},
    {L"windows-1255", 1255}, {L"windows-1256", 1256},  {L"windows-1257", 1257},
    {L"windows-1258", 1258}, {L"windows-874", 874},    {L"shift_jis", 932},
    {L"euc-jp", 20932},      {L"iso-2022-jp", 50220},  {L"gb2312", 936},
    {L"gbk", 936},           {L"gb18030", 54936},      {L"big5", 950},
    {L"euc-kr", 949},        {L"ks_c_5601-1987", 949}, {L"koi8-r", 20866},
    {L"koi8-u", 21866},
}};

}  // namespace

std::string ToUtf8(std::wstring_view text) {
  // Text that is empty or longer than INT_MAX gives an empty string, because the Win32 conversion
  // calls take int lengths.
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int needed =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  // A failed size query leaves needed at 0 or below, so the result is empty rather than a string
  // of invalid size.
  std::string out(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
  if (needed > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), needed, nullptr, nullptr);
  }
  return out;
}

std::wstring FromUtf8(std::string_view text) { return DecodeBytes(text, L"utf-8"); }

unsigned CodePageOfCharset(std::wstring_view charset) noexcept {
  for (const CharsetCodePage& c : kCharsets) {
    if (EqualsNoCase(c.name, charset)) return c.code_page;
  }
  return 0;
}

std::wstring DecodeBytes(std::string_view bytes, std::wstring_view charset) {
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  unsigned code_page = CodePageOfCharset(charset);
  // Unknown names, which give code 0, decode as windows-1252.
  if (code_page == 0) code_page = 1252;
  if (code_page == 1200) {
    // Code page 1200 is little-endian UTF-16, built pair by pair: bytes 0x41 0x00 give L'A'. The
    // halving drops an odd trailing byte.
    std::wstring out(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < out.size(); ++i) {
      out[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return out;
  }
  const int size = static_cast<int>(bytes.size());
  int needed = ::MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  if (needed <= 0) {
    // A code page this system lacks: fall back to Latin-1, byte for character.
    std::wstring out;
    out.reserve(bytes.size());
    for (char c : bytes) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
  }
  std::wstring out(static_cast<size_t>(needed), L'\0');
  ::MultiByteToWideChar(code_page, 0, bytes.data(), size, out.data(), needed);
  return out;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) noexcept {
  // Sizes are compared first, so strings of different length never reach CompareStringOrdinal. Its
  // TRUE argument makes the compare ignore case.
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) noexcept {
  // Only the first prefix.size() characters of text are compared, so an empty prefix matches any
  // text.
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace standin
