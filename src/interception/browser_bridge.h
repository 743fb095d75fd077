// The replacements' way to the browser: the senders of the cookie and visited-link messages, and
// the sync-send lock that keeps at most one of the replacements' synchronous queries in flight.
//
// The bridge reaches the channel only through the main-thread object's send gate, handed over
// once the channel exists and withdrawn after the main loop has ended. The replacements run on
// the engine's and WinINet's own threads until the process ends; the gate refuses every send once
// the channel is going away, so none of them can reach a destroyed channel. Without a gate (before
// it is set, after it is withdrawn, in the cache-removal mode) the senders send nothing.
#ifndef TESSEL_INTERCEPTION_BROWSER_BRIDGE_H_
#define TESSEL_INTERCEPTION_BROWSER_BRIDGE_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/ref_counted.h"
#include "base/win/critical_section.h"
#include "host/win/send_gate.h"

namespace interception {

// The process's sync-send lock. Created on first use and never deleted: a thread of the engine
// may still wait in it when the process shuts down.
[[nodiscard]] base::CriticalSection& SyncSendLock() noexcept;

// Main thread: the channel to use from now on (null withdraws it). A query in flight keeps the
// gate it started with.
void SetBrowserGate(base::RefPtr<SendGate> gate);

// ViewHostMsg_SetCookie (url, url, from_network, cookie_line), without the lock. Nothing without
// a gate.
void SendSetCookie(std::string_view url, std::string_view cookie_line, bool from_network);

// The browser's Cookie value for url (ViewHostMsg_GetCookies under the sync-send lock): nullopt
// without a gate, an empty string when the browser has none or the send failed.
[[nodiscard]] std::optional<std::string> FetchBrowserCookies(std::string_view url,
                                                             bool from_network);

// The size and last-error protocol of WinINet's cookie getter over the browser's answer, counted
// in bytes: FALSE without a gate (last error and buffer untouched); no cookies: FALSE, 259; no
// buffer: TRUE, *size = n + 1; *size <= n: FALSE, 122, *size = n + 1; otherwise the first *size
// bytes zeroed, the line copied with its terminator, *size = n + 1, last error 0, TRUE.
[[nodiscard]] BOOL QueryBrowserCookies(std::string_view url, DWORD* size, char* buffer,
                                       bool from_network);

// ViewHostMsg_QueryVisitedLink under the sync-send lock; false without a gate or when the send
// failed.
[[nodiscard]] bool QueryVisitedLink(std::string_view url);

// The same size protocol for a reply already in hand, in characters of the caller's text (the
// wide getter uses it with the reply widened). Exposed for the wide form.
template <class Char>
[[nodiscard]] BOOL AnswerCookieQuery(std::basic_string_view<Char> cookies, DWORD* size,
                                     Char* buffer) noexcept {
  const std::size_t n = cookies.size();
  if (n == 0) {
    ::SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  // A reply too long to count in a DWORD is no answer the caller could take.
  if (n >= MAXDWORD) {
    ::SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  const DWORD needed = static_cast<DWORD>(n + 1);
  if (buffer == nullptr) {
    *size = needed;
    return TRUE;
  }
  if (*size <= n) {
    *size = needed;
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  for (DWORD i = 0; i < *size; ++i) buffer[i] = 0;
  cookies.copy(buffer, n);
  *size = needed;
  ::SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace interception

#endif  // TESSEL_INTERCEPTION_BROWSER_BRIDGE_H_
