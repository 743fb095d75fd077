// The status-callback replacements and the wrappers they put in front of urlmon's callbacks: the
// placeholder cookie, the Cookie-header rewrite and the Set-Cookie report.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/logging.h"
#include "interception/browser_bridge.h"
#include "interception/caller_module.h"
#include "interception/narrow_text.h"
#include "interception/real_functions.h"
#include "interception/replacements.h"

namespace interception::replacement {
namespace {

constexpr std::size_t kUrlCapacity = 2083;  // characters, without the terminator
constexpr std::string_view kCookiePrefix = "Cookie: ";
// The fixed header buffer: the prefix, the line and its terminator, then the line end.
constexpr DWORD kHeaderBufferSize = 2084;
constexpr DWORD kInlineLineSize = 2081 - static_cast<DWORD>(kCookiePrefix.size());
// Longer lines are no header a server takes; the request then goes without the browser's cookies.
constexpr DWORD kMaxCookieLineSize = 1024 * 1024;
// WinINet advances the header index after each read; a response has no more Set-Cookie lines
// than this.
constexpr int kMaxSetCookieHeaders = 4096;
constexpr char kPlaceholderName[] = "varlowen_client_none";
constexpr char kPlaceholderValue[] = "none";

// The callbacks urlmon registered, one of each form for the whole process.
std::atomic<INTERNET_STATUS_CALLBACK> g_saved_callback_a{nullptr};
std::atomic<INTERNET_STATUS_CALLBACK> g_saved_callback_w{nullptr};

// The request's URL; nothing when it cannot be read or is empty.
std::optional<std::string> RequestUrl(HINTERNET handle) {
  char url[kUrlCapacity + 1] = {};
  DWORD length = kUrlCapacity;
  if (!::InternetQueryOptionA(handle, INTERNET_OPTION_URL, url, &length)) return std::nullopt;
  if (url[0] == 0) return std::nullopt;
  return std::string(url, ::strnlen(url, kUrlCapacity));
}

// Replaces the request's Cookie header by the browser's cookies for its URL; an empty value
// removes it.
void RewriteCookieHeader(HINTERNET handle) {
  const std::optional<std::string> url = RequestUrl(handle);
  if (!url) return;
  std::vector<char> buffer(kHeaderBufferSize, 0);
  char* line = buffer.data() + kCookiePrefix.size();
  DWORD size = kInlineLineSize;
  // A last error left by an earlier call must not pass for this query's.
  ::SetLastError(ERROR_SUCCESS);
  if (!QueryBrowserCookies(*url, &size, line, /*from_network=*/true) &&
      ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    if (size <= kMaxCookieLineSize) {
      // The line, its terminator and the line end fit after the prefix.
      std::vector<char> large(kCookiePrefix.size() + size + 3, 0);
      line = large.data() + kCookiePrefix.size();
      if (!QueryBrowserCookies(*url, &size, line, /*from_network=*/true)) line[0] = 0;
      buffer = std::move(large);
      line = buffer.data() + kCookiePrefix.size();
    } else {
      base::Log(base::LOG_WARNING)
          << "cookie line of " << size << " bytes not sent: over the limit";
      line[0] = 0;
    }
  }
  std::string header(kCookiePrefix);
  header.append(line);
  header.append("\r\n");
  RealCallScope real_calls;
  static_cast<void>(
      Real().http_add_request_headers_a(handle, header.c_str(), static_cast<DWORD>(-1),
                                        HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE));
}

// Sends each Set-Cookie line of the response to the browser, in header order.
void ReportSetCookies(HINTERNET handle) {
  const std::optional<std::string> url = RequestUrl(handle);
  if (!url) return;
  DWORD index = 0;
  for (int round = 0; round < kMaxSetCookieHeaders && index != ERROR_HTTP_HEADER_NOT_FOUND;
       ++round) {
    DWORD size = 0;
    static_cast<void>(::HttpQueryInfoA(handle, HTTP_QUERY_SET_COOKIE, nullptr, &size, &index));
    if (size == 0) break;
    std::vector<char> value(static_cast<std::size_t>(size) + 1, 0);
    if (::HttpQueryInfoA(handle, HTTP_QUERY_SET_COOKIE, value.data(), &size, &index)) {
      SendSetCookie(*url, std::string_view(value.data(), ::strnlen(value.data(), size)),
                    /*from_network=*/true);
    } else {
      index = ERROR_HTTP_HEADER_NOT_FOUND;
    }
  }
}

// Status 10 on a new connection: when the engine's own store has no cookie for the host, plant
// the placeholder there (so that the engine sends a Cookie header the rewrite can replace) and put
// the browser's cookies into the request now.
void OnResolvingName(HINTERNET handle, std::string_view host) {
  std::string url = "http://";
  url.append(host);
  if (url.size() > kUrlCapacity) url.resize(kUrlCapacity);
  DWORD size = 0;
  {
    RealCallScope real_calls;
    static_cast<void>(
        Real().internet_get_cookie_ex_a(url.c_str(), nullptr, nullptr, &size, 0, nullptr));
  }
  if (size != 0) return;
  std::string placeholder = kPlaceholderName;
  placeholder.append("=").append(kPlaceholderValue).append("; path=/");
  {
    RealCallScope real_calls;
    static_cast<void>(
        Real().internet_set_cookie_ex_a(url.c_str(), nullptr, placeholder.c_str(), 0, 0));
  }
  RewriteCookieHeader(handle);
}

void OnStatus(HINTERNET handle, DWORD status, const std::optional<std::string>& host) {
  try {
    switch (status) {
      case INTERNET_STATUS_RESOLVING_NAME:
        if (host) OnResolvingName(handle, *host);
        break;
      case INTERNET_STATUS_COOKIE_SENT:
        RewriteCookieHeader(handle);
        break;
      case INTERNET_STATUS_COOKIE_RECEIVED:
        ReportSetCookies(handle);
        break;
      default:
        break;
    }
  } catch (...) {
    // Out of memory: the request goes on as the engine built it.
  }
}

// The host name that status 10 carries, read no further than its stated length.
std::optional<std::string> HostA(DWORD status, const void* info, DWORD info_length) {
  if (status != INTERNET_STATUS_RESOLVING_NAME || info == nullptr) return std::nullopt;
  const auto* text = static_cast<const char*>(info);
  const std::size_t limit = info_length != 0 ? info_length : kUrlCapacity;
  return std::string(text, ::strnlen(text, std::min(limit, kUrlCapacity)));
}

std::optional<std::string> HostW(DWORD status, const void* info, DWORD info_length) {
  if (status != INTERNET_STATUS_RESOLVING_NAME || info == nullptr) return std::nullopt;
  const auto* text = static_cast<const wchar_t*>(info);
  // The length may count bytes or characters; characters bound both.
  const std::size_t limit = info_length != 0 ? info_length : kUrlCapacity;
  const std::wstring host(text, ::wcsnlen(text, std::min(limit, kUrlCapacity)));
  return ToAnsi(host.c_str());
}

}  // namespace

INTERNET_STATUS_CALLBACK WINAPI InternetSetStatusCallbackA(HINTERNET handle,
                                                           INTERNET_STATUS_CALLBACK callback) {
  return RegisterStatusCallback(StatusForm::kNarrow, handle, callback,
                                IsInsideUrlmon(__builtin_return_address(0)));
}

INTERNET_STATUS_CALLBACK WINAPI InternetSetStatusCallbackW(HINTERNET handle,
                                                           INTERNET_STATUS_CALLBACK callback) {
  return RegisterStatusCallback(StatusForm::kWide, handle, callback,
                                IsInsideUrlmon(__builtin_return_address(0)));
}

INTERNET_STATUS_CALLBACK RegisterStatusCallback(StatusForm form, HINTERNET handle,
                                                INTERNET_STATUS_CALLBACK callback,
                                                bool from_urlmon) {
  const bool wide = form == StatusForm::kWide;
  const RealFunction<decltype(&::InternetSetStatusCallbackA)> real =
      wide ? Real().internet_set_status_callback_w : Real().internet_set_status_callback_a;
  std::atomic<INTERNET_STATUS_CALLBACK>& saved = wide ? g_saved_callback_w : g_saved_callback_a;
  const INTERNET_STATUS_CALLBACK wrapper = wide ? &StatusWrapperW : &StatusWrapperA;
  const INTERNET_STATUS_CALLBACK before = saved.load();
  INTERNET_STATUS_CALLBACK previous;
  // urlmon unregistering (null) keeps its callback saved and the handle without one; the wrapper
  // itself is never saved (it would call itself).
  if (RealCallScope::Active()) return real(handle, callback);
  if (!from_urlmon || callback == nullptr || callback == wrapper ||
      callback == INTERNET_INVALID_STATUS_CALLBACK) {
    RealCallScope real_calls;
    previous = real(handle, callback);
  } else {
    saved.store(callback);
    RealCallScope real_calls;
    previous = real(handle, wrapper);
  }
  // The caller gets back the callback it registered before, never the wrapper.
  return previous == wrapper ? before : previous;
}

INTERNET_STATUS_CALLBACK SavedStatusCallback(StatusForm form) noexcept {
  return form == StatusForm::kWide ? g_saved_callback_w.load() : g_saved_callback_a.load();
}

void CALLBACK StatusWrapperA(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info,
                             DWORD info_length) {
  std::optional<std::string> host;
  try {
    host = HostA(status, info, info_length);
  } catch (...) {
  }
  OnStatus(handle, status, host);
  if (const INTERNET_STATUS_CALLBACK saved = g_saved_callback_a.load()) {
    saved(handle, context, status, info, info_length);
  }
}

void CALLBACK StatusWrapperW(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info,
                             DWORD info_length) {
  std::optional<std::string> host;
  try {
    host = HostW(status, info, info_length);
  } catch (...) {
  }
  OnStatus(handle, status, host);
  if (const INTERNET_STATUS_CALLBACK saved = g_saved_callback_w.load()) {
    saved(handle, context, status, info, info_length);
  }
}

}  // namespace interception::replacement
