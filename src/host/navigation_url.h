// Comparisons and tests on the addresses a view navigates to, as its navigation code makes them.
#ifndef TESSEL_HOST_NAVIGATION_URL_H_
#define TESSEL_HOST_NAVIGATION_URL_H_

#include <string_view>

// The same page: equal texts once one trailing "/" is removed from each ("http://a/" is
// "http://a").
[[nodiscard]] bool IsSameNavigationUrl(std::string_view a, std::string_view b) noexcept;

// A script address ("javascript:" or "vbscript:", any case): run in the page, never committed.
[[nodiscard]] bool IsScriptUrl(std::string_view url) noexcept;

// "about:blank", any case.
[[nodiscard]] bool IsAboutBlank(std::string_view url) noexcept;

// An "about:" address other than about:blank: the view shows about:blank instead.
[[nodiscard]] bool IsReplacedAboutUrl(std::string_view url) noexcept;

#endif  // TESSEL_HOST_NAVIGATION_URL_H_
