// The Windows layer's edge between the core's UTF-16 text (std::u16string) and Win32's wchar_t
// text: the same 16-bit units on Windows, so converting copies them unchanged, and a view of one
// is a view of the other (no allocation: the crash path relies on that). Conversions from and to
// 8-bit encodings are in text_conversion.h.
#ifndef TESSEL_BASE_WIN_WIDE_H_
#define TESSEL_BASE_WIN_WIDE_H_

#include <string>
#include <string_view>

namespace base::win {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

[[nodiscard]] inline std::wstring_view AsWide(std::u16string_view text) noexcept {
  return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

[[nodiscard]] inline std::u16string_view AsU16(std::wstring_view text) noexcept {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

[[nodiscard]] inline std::wstring ToWide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

[[nodiscard]] inline std::u16string ToUtf16(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

// Each 8-bit character widened as it is (for ASCII identifiers such as a channel id).
[[nodiscard]] inline std::wstring WidenAscii(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (const char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_WIDE_H_
