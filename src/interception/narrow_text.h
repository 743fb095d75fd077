// Text helpers of the replacements: the thread's ANSI code page for every conversion, and ASCII
// comparisons without regard to case for the fixed prefixes they look for.
#ifndef TESSEL_INTERCEPTION_NARROW_TEXT_H_
#define TESSEL_INTERCEPTION_NARROW_TEXT_H_

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/win/text_conversion.h"

namespace interception {

// Null or text the code page cannot hold: nullopt (the text counts as absent).
[[nodiscard]] inline std::optional<std::string> ToAnsi(const wchar_t* text) {
  if (text == nullptr) return std::nullopt;
  return base::win::WideToCodePage(CP_THREAD_ACP, text, base::win::BadText::kFail);
}

[[nodiscard]] inline std::optional<std::wstring> FromAnsi(std::string_view text) {
  return base::win::CodePageToWide(CP_THREAD_ACP, text, base::win::BadText::kReplace);
}

[[nodiscard]] constexpr char AsciiLower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether text begins with prefix (ASCII), ignoring letter case.
template <class Char>
[[nodiscard]] bool StartsWithAsciiNoCase(const Char* text, std::string_view prefix) noexcept {
  if (text == nullptr) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto c = text[i];
    if (c == 0 || c > 0x7F) return false;
    if (AsciiLower(static_cast<char>(c)) != AsciiLower(prefix[i])) return false;
  }
  return true;
}

// Where needle (ASCII) first occurs in text, ignoring letter case; npos when it does not.
template <class Char>
[[nodiscard]] std::size_t FindAsciiNoCase(std::basic_string_view<Char> text,
                                          std::string_view needle) noexcept {
  if (needle.size() > text.size()) return std::basic_string_view<Char>::npos;
  for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
    if (StartsWithAsciiNoCase(text.data() + at, needle)) return at;
  }
  return std::basic_string_view<Char>::npos;
}

}  // namespace interception

#endif  // TESSEL_INTERCEPTION_NARROW_TEXT_H_
