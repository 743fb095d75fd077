// Conversions between the page model's UTF-16 strings, Windows wide strings and UTF-8.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_TEXT_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_TEXT_H_

#include <string>
#include <string_view>

namespace standin {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16");

[[nodiscard]] inline std::wstring_view AsWide(std::u16string_view text) noexcept {
  return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}
[[nodiscard]] inline std::u16string_view AsU16(std::wstring_view text) noexcept {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

[[nodiscard]] std::string ToUtf8(std::wstring_view text);
[[nodiscard]] std::wstring FromUtf8(std::string_view text);
// Decodes bytes in a charset named as in HTTP and HTML (utf-8, windows-1252, shift_jis, ...);
// unknown names decode as windows-1252.
[[nodiscard]] std::wstring DecodeBytes(std::string_view bytes, std::wstring_view charset);
// The Windows code page of a charset name, 0 when unknown.
[[nodiscard]] unsigned CodePageOfCharset(std::wstring_view charset) noexcept;
[[nodiscard]] bool EqualsNoCase(std::wstring_view a, std::wstring_view b) noexcept;
[[nodiscard]] bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) noexcept;

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_TEXT_H_
