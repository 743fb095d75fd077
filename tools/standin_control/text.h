// Text helpers of the control: decoding a page by its charset name, and case-blind comparison.
// Conversions between UTF-16 and UTF-8 are base/win/text_conversion.h's.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_TEXT_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_TEXT_H_

#include <string>
#include <string_view>

namespace standin {

// Decodes bytes in a charset named as in HTTP and HTML (utf-8, windows-1252, shift_jis, ...);
// unknown names decode as windows-1252.
[[nodiscard]] std::wstring DecodeBytes(std::string_view bytes, std::wstring_view charset);
// The Windows code page of a charset name, 0 when unknown.
[[nodiscard]] unsigned CodePageOfCharset(std::wstring_view charset) noexcept;
[[nodiscard]] bool EqualsNoCase(std::wstring_view a, std::wstring_view b) noexcept;
[[nodiscard]] bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) noexcept;

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_TEXT_H_
