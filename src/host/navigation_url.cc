/*
 * Plain ASCII tests on address text: case is folded only in the prefix checks, and nothing is
 * parsed or decoded.
 */
#include "host/navigation_url.h"

#include <cstddef>

namespace {

char LowerAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view text, std::string_view lower_prefix) noexcept {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    // lower_prefix must already be lower case, because only text's characters are folded.
    if (LowerAscii(text[i]) != lower_prefix[i]) return false;
  }
  return true;
}

std::string_view WithoutTrailingSlash(std::string_view url) noexcept {
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return url;
}

}  // namespace

bool IsSameNavigationUrl(std::string_view a, std::string_view b) noexcept {
  return WithoutTrailingSlash(a) == WithoutTrailingSlash(b);
}

bool IsScriptUrl(std::string_view url) noexcept {
  return StartsWithNoCase(url, "javascript:") || StartsWithNoCase(url, "vbscript:");
}

bool IsAboutBlank(std::string_view url) noexcept {
  // The length check rules out longer addresses that merely begin with about:blank, such as
  // "about:blank#x".
  return url.size() == 11 && StartsWithNoCase(url, "about:blank");
}

bool IsReplacedAboutUrl(std::string_view url) noexcept {
  return StartsWithNoCase(url, "about:") && !IsAboutBlank(url);
}
