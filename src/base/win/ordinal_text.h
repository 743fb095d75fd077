// Case-insensitive comparisons of Win32 text as the system compares identifiers (ordinal, no
// locale): addresses' schemes, window class names, command words.
#ifndef TESSEL_BASE_WIN_ORDINAL_TEXT_H_
#define TESSEL_BASE_WIN_ORDINAL_TEXT_H_

#include <windows.h>

#include <string_view>

namespace base::win {

[[nodiscard]] inline bool EqualsNoCase(std::wstring_view a, std::wstring_view b) noexcept {
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

[[nodiscard]] inline bool StartsWithNoCase(std::wstring_view text,
                                           std::wstring_view prefix) noexcept {
  return text.size() >= prefix.size() &&
         ::CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_ORDINAL_TEXT_H_
