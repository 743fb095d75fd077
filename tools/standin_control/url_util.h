// Address helpers: resolving a link against its page and naming the scheme.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_URL_UTIL_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_URL_UTIL_H_

#include <string>
#include <string_view>

namespace standin {

// relative resolved against base (CoInternetCombineUrl); relative itself when that fails.
[[nodiscard]] std::wstring CombineUrl(const std::wstring& base, const std::wstring& relative);
// The address the control navigates to for what Navigate2 was given: an address without a
// scheme gets "http://".
[[nodiscard]] std::wstring QualifyUrl(std::wstring_view url);
[[nodiscard]] bool IsScriptUrl(std::wstring_view url) noexcept;
[[nodiscard]] bool HasScheme(std::wstring_view url, std::wstring_view scheme) noexcept;
// The address without its fragment.
[[nodiscard]] std::wstring WithoutFragment(std::wstring_view url);

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_URL_UTIL_H_
