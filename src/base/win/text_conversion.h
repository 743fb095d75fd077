// Text between UTF-16 (Win32's wchar_t) and 8-bit encodings: UTF-8, the ANSI code pages and any
// other Windows code page, through MultiByteToWideChar and WideCharToMultiByte.
#ifndef TESSEL_BASE_WIN_TEXT_CONVERSION_H_
#define TESSEL_BASE_WIN_TEXT_CONVERSION_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace base::win {

// What a conversion does with input the target cannot represent or the source does not encode
// (malformed UTF-8, a lone surrogate, a character the code page lacks).
enum class BadText {
  kFail,     // the conversion fails
  kReplace,  // U+FFFD when decoding and into UTF-8; the code page's default character otherwise
};

// Empty input gives an empty string. nullopt: bad text under kFail, an unknown code page, or
// input longer than Win32 can take.
[[nodiscard]] std::optional<std::wstring> Utf8ToWide(std::string_view text,
                                                     BadText bad = BadText::kFail);
[[nodiscard]] std::optional<std::string> WideToUtf8(std::wstring_view text,
                                                    BadText bad = BadText::kFail);
// code_page: CP_ACP, CP_THREAD_ACP or a code page number (1252, 932, ...). Under kFail, encoding
// also refuses best-fit substitutes (an 'a' for an 'ā').
[[nodiscard]] std::optional<std::wstring> CodePageToWide(UINT code_page, std::string_view text,
                                                         BadText bad);
[[nodiscard]] std::optional<std::string> WideToCodePage(UINT code_page, std::wstring_view text,
                                                        BadText bad);

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_TEXT_CONVERSION_H_
