#include "url_util.h"

#include <urlmon.h>
#include <windows.h>
#include <wininet.h>

#include "text.h"

namespace standin {

std::wstring CombineUrl(const std::wstring& base, const std::wstring& relative) {
  // With no page to resolve against, the link is returned as given and urlmon is not called.
  if (base.empty()) return relative;
  wchar_t combined[INTERNET_MAX_URL_LENGTH];
  DWORD length = 0;
  if (FAILED(::CoInternetCombineUrl(base.c_str(), relative.c_str(), 0, combined,
                                    INTERNET_MAX_URL_LENGTH, &length, 0))) {
    return relative;
  }
  // A length that the buffer cannot hold gives an empty string instead of reading past combined.
  return std::wstring(combined, length < INTERNET_MAX_URL_LENGTH ? length : 0);
}

bool HasScheme(std::wstring_view url, std::wstring_view scheme) noexcept {
  return url.size() > scheme.size() && url[scheme.size()] == L':' && StartsWithNoCase(url, scheme);
}

std::wstring QualifyUrl(std::wstring_view url) {
  while (!url.empty() && url.front() == L' ') url.remove_prefix(1);
  while (!url.empty() && url.back() == L' ') url.remove_suffix(1);
  const size_t colon = url.find(L':');
  // "c:\..." is a path; a scheme is a letter followed by letters, digits, "+", "-" or ".".
  bool scheme = colon != std::wstring_view::npos && colon > 1 && ::IsCharAlphaW(url[0]);
  for (size_t i = 0; scheme && i < colon; ++i) {
    scheme = ::IsCharAlphaNumericW(url[i]) || url[i] == L'+' || url[i] == L'-' || url[i] == L'.';
  }
  if (scheme && !url.substr(0, colon).starts_with(L"localhost")) return std::wstring(url);
  if (colon == 1 || url.starts_with(L"\\\\")) {
    return L"file:///" + std::wstring(url);
  }
  return L"http://" + std::wstring(url);
}

bool IsScriptUrl(std::wstring_view url) noexcept {
  return HasScheme(url, L"javascript") || HasScheme(url, L"vbscript");
}

std::wstring WithoutFragment(std::wstring_view url) {
  // Without a '#', find gives npos and the whole address is kept.
  return std::wstring(url.substr(0, url.find(L'#')));
}

}  // namespace standin
