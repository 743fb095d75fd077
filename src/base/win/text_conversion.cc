/*
 * Both directions call the Win32 function twice: once for the needed length, then into a string of
 * exactly that size. kFail becomes the call's flags for rejecting bad input. The four public
 * functions only choose the code page and pass through to one of the two shared helpers.
 */
#include "base/win/text_conversion.h"

#include <utility>

namespace base::win {
namespace {

bool IsUtf8(UINT code_page) noexcept { return code_page == CP_UTF8; }

std::optional<std::wstring> Decode(UINT code_page, std::string_view text, BadText bad) {
  // Handled first because the Win32 call returns 0 for empty input, which would read as failure.
  if (text.empty()) return std::wstring();
  // The Win32 length is an int, so longer input is refused rather than cut short.
  if (!std::in_range<int>(text.size())) return std::nullopt;
  const DWORD flags = bad == BadText::kFail ? MB_ERR_INVALID_CHARS : 0;
  const int length = static_cast<int>(text.size());
  const int needed = ::MultiByteToWideChar(code_page, flags, text.data(), length, nullptr, 0);
  // Under kFail, MB_ERR_INVALID_CHARS makes malformed input return 0 here, which gives nullopt.
  if (needed <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  if (::MultiByteToWideChar(code_page, flags, text.data(), length, out.data(), needed) != needed) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> Encode(UINT code_page, std::wstring_view text, BadText bad) {
  if (text.empty()) return std::string();
  if (!std::in_range<int>(text.size())) return std::nullopt;
  const int length = static_cast<int>(text.size());
  // UTF-8 reports bad input through WC_ERR_INVALID_CHARS; other code pages say whether they had
  // to use their default character (and accept no used-default argument for UTF-8).
  const bool fail = bad == BadText::kFail;
  DWORD flags = 0;
  if (fail) flags = IsUtf8(code_page) ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* const used_default_out = fail && !IsUtf8(code_page) ? &used_default : nullptr;
  const int needed = ::WideCharToMultiByte(code_page, flags, text.data(), length, nullptr, 0,
                                           nullptr, used_default_out);
  // Example: encoding 'ā' into code page 1252 under kFail. WC_NO_BEST_FIT_CHARS keeps it from
  // becoming 'a', so the default character is used instead, used_default turns TRUE and the result
  // is nullopt.
  if (needed <= 0 || used_default) return std::nullopt;
  std::string out(static_cast<std::size_t>(needed), '\0');
  if (::WideCharToMultiByte(code_page, flags, text.data(), length, out.data(), needed, nullptr,
                            used_default_out) != needed ||
      used_default) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<std::wstring> Utf8ToWide(std::string_view text, BadText bad) {
  return Decode(CP_UTF8, text, bad);
}

std::optional<std::string> WideToUtf8(std::wstring_view text, BadText bad) {
  return Encode(CP_UTF8, text, bad);
}

std::optional<std::wstring> CodePageToWide(UINT code_page, std::string_view text, BadText bad) {
  return Decode(code_page, text, bad);
}

std::optional<std::string> WideToCodePage(UINT code_page, std::wstring_view text, BadText bad) {
  return Encode(code_page, text, bad);
}

}  // namespace base::win
