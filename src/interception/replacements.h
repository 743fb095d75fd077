// The replacements of the intercepted functions. Each has exactly the type of the function it
// replaces (calling convention included; the installer checks it at compile time) and keeps its
// size, last-error and return protocol. They run on whatever thread calls the function, from the
// installation until the process ends.
#ifndef TESSEL_INTERCEPTION_REPLACEMENTS_H_
#define TESSEL_INTERCEPTION_REPLACEMENTS_H_

#include <shlobj.h>
#include <urlmon.h>
#include <windows.h>
#include <wininet.h>

namespace interception::replacement {

// Cookie setters: the cookie goes to the browser (from_network false), never into the engine's
// own store. A call without a URL or without cookie data (or with text the thread's ANSI code page
// cannot hold) fails as the real setter does: FALSE (0 for the Ex forms), ERROR_INVALID_PARAMETER.
BOOL WINAPI InternetSetCookieW(LPCWSTR url, LPCWSTR name, LPCWSTR data);
DWORD WINAPI InternetSetCookieExW(LPCWSTR url, LPCWSTR name, LPCWSTR data, DWORD flags,
                                  DWORD_PTR reserved);
BOOL WINAPI InternetSetCookieA(LPCSTR url, LPCSTR name, LPCSTR data);
DWORD WINAPI InternetSetCookieExA(LPCSTR url, LPCSTR name, LPCSTR data, DWORD flags,
                                  DWORD_PTR reserved);

// Cookie getters: answered from the browser's cookies with WinINet's size protocol (sizes in
// bytes for the 8-bit form, in characters for the wide one). No URL or no size: FALSE,
// ERROR_INVALID_PARAMETER.
BOOL WINAPI InternetGetCookieExA(LPCSTR url, LPCSTR name, LPSTR data, LPDWORD size, DWORD flags,
                                 LPVOID reserved);
BOOL WINAPI InternetGetCookieExW(LPCWSTR url, LPCWSTR name, LPWSTR data, LPDWORD size, DWORD flags,
                                 LPVOID reserved);

// Status callbacks registered from inside urlmon.dll are wrapped (see StatusWrapperA/W); others,
// and a null callback, pass unchanged. Returns what the real function returns, except that the
// wrapper is never handed out: the callback it stands for is returned in its place.
INTERNET_STATUS_CALLBACK WINAPI InternetSetStatusCallbackA(HINTERNET handle,
                                                           INTERNET_STATUS_CALLBACK callback);
INTERNET_STATUS_CALLBACK WINAPI InternetSetStatusCallbackW(HINTERNET handle,
                                                           INTERNET_STATUS_CALLBACK callback);

// What the status-callback replacements do, with the caller's module already known: from_urlmon
// is whether the call came from inside urlmon.dll.
enum class StatusForm { kNarrow, kWide };
INTERNET_STATUS_CALLBACK RegisterStatusCallback(StatusForm form, HINTERNET handle,
                                                INTERNET_STATUS_CALLBACK callback,
                                                bool from_urlmon);
// The callback urlmon last registered in that form (null before any).
[[nodiscard]] INTERNET_STATUS_CALLBACK SavedStatusCallback(StatusForm form) noexcept;

// The status wrappers: on status 10 (resolving the host) plant the placeholder cookie when the
// engine's store has none for the host and put the browser's cookies into the request; on 320
// replace the request's Cookie header by the browser's; on 321 report each Set-Cookie of the
// response to the browser (from_network true). Then the saved callback of the same form runs.
void CALLBACK StatusWrapperA(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info,
                             DWORD info_length);
void CALLBACK StatusWrapperW(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info,
                             DWORD info_length);

// Cache entries: a "Cookie:" entry gets no file (TRUE, an empty file name); cookie entries are
// never committed (TRUE), history entries neither (FALSE); while the browser asks for it, every
// other new entry is deleted instead of committed (FALSE).
BOOL WINAPI CreateUrlCacheEntryA(LPCSTR url, DWORD expected_size, LPCSTR extension, LPSTR file_name,
                                 DWORD reserved);
BOOL WINAPI CreateUrlCacheEntryW(LPCWSTR url, DWORD expected_size, LPCWSTR extension,
                                 LPWSTR file_name, DWORD reserved);
BOOL WINAPI CommitUrlCacheEntryA(LPCSTR url, LPCSTR local_file, FILETIME expire_time,
                                 FILETIME last_modified, DWORD entry_type, LPBYTE header_info,
                                 DWORD header_size, LPCSTR extension, LPCSTR original_url);
BOOL WINAPI CommitUrlCacheEntryW(LPCWSTR url, LPCWSTR local_file, FILETIME expire_time,
                                 FILETIME last_modified, DWORD entry_type, LPWSTR header_info,
                                 DWORD header_size, LPCWSTR extension, LPCWSTR original_url);

// User agent: the product token inside the agent's closing parenthesis; for Internet handles only
// when urlmon.dll opens them. A caller's buffer too small for the extended agent gets
// E_OUTOFMEMORY and the size needed, as from the real function.
HRESULT WINAPI ObtainUserAgentString(DWORD option, LPSTR out, DWORD* size);
HINTERNET WINAPI InternetOpenA(LPCSTR agent, DWORD access_type, LPCSTR proxy, LPCSTR proxy_bypass,
                               DWORD flags);
HINTERNET WINAPI InternetOpenW(LPCWSTR agent, DWORD access_type, LPCWSTR proxy,
                               LPCWSTR proxy_bypass, DWORD flags);
// With the engine-8 flag set, the second product token goes into a "User-Agent:" header line.
BOOL WINAPI HttpAddRequestHeadersA(HINTERNET handle, LPCSTR headers, DWORD length, DWORD modifiers);

// "Visited: " keys are answered by the browser's history: TRUE, or FALSE with
// ERROR_FILE_NOT_FOUND, as for a missing entry. Other keys go to the cache.
BOOL WINAPI GetUrlCacheEntryInfoExW(LPCWSTR url, LPINTERNET_CACHE_ENTRY_INFOW info,
                                    LPDWORD info_size, LPWSTR redirect_url, LPDWORD redirect_size,
                                    LPVOID reserved, DWORD flags);

// Keeps the control's window where its hosting window puts it, and top-level windows off the
// bottom of the z-order.
BOOL WINAPI SetWindowPos(HWND window, HWND insert_after, int x, int y, int cx, int cy, UINT flags);

// The Internet cache folder is "<profile>\CacheIE", created on demand.
HRESULT WINAPI SHGetFolderPathA(HWND window, int folder, HANDLE token, DWORD flags, LPSTR path);
HRESULT WINAPI SHGetFolderPathW(HWND window, int folder, HANDLE token, DWORD flags, LPWSTR path);

}  // namespace interception::replacement

#endif  // TESSEL_INTERCEPTION_REPLACEMENTS_H_
