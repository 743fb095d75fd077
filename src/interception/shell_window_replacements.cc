// The visited-link, window-position and cache-folder replacements.
#include <shlobj.h>
#include <shlwapi.h>
#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

#include "host/win/process_globals.h"
#include "interception/browser_bridge.h"
#include "interception/narrow_text.h"
#include "interception/real_functions.h"
#include "interception/replacements.h"

namespace interception::replacement {
namespace {

// History lookups arrive as cache-entry queries whose URL begins with this prefix; it is compared
// ASCII case-insensitively.
constexpr std::string_view kVisitedPrefix = "Visited: ";
constexpr wchar_t kControlWindowClass[] = L"Shell Embedding";
constexpr wchar_t kHostingWindowClass[] = L"Container";
constexpr wchar_t kHostingWindowProperty[] = L"BROWSER_PTR";
constexpr int kControlBorder = 2;
constexpr std::size_t kPathCapacity = MAX_PATH - 1;  // 259 characters

// The URL a history key names: what follows the first "@" ("Visited: user@url"), or the whole
// key when it has none.
std::wstring_view VisitedUrl(std::wstring_view key) {
  const std::size_t at = key.find(L'@');
  return at == std::wstring_view::npos ? key : key.substr(at + 1);
}

bool HasClass(HWND window, const wchar_t* class_name) {
  wchar_t name[64] = {};
  // A class name longer than 63 characters comes back truncated, so it never equals either class
  // constant.
  const int length = ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return length > 0 && std::wcscmp(name, class_name) == 0;
}

// Creates every missing directory of path, which ends in a backslash.
void CreateDirectories(const std::wstring& path) {
  for (std::size_t at = path.find(L'\\'); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    // These skip the drive root ("C:\"), a leading backslash and doubled backslashes. For
    // "C:\a\b\" the loop creates "C:\a", then "C:\a\b". Failures, such as an existing folder, are
    // ignored.
    if (at == 0 || path[at - 1] == L':' || path[at - 1] == L'\\') continue;
    const std::wstring prefix = path.substr(0, at);
    ::CreateDirectoryW(prefix.c_str(), nullptr);
  }
}

// The profile's "CacheIE" folder, absolute (a relative profile path is taken from the program's
// folder), created if missing, without a trailing backslash; nothing when there is no profile
// path or the folder's path does not fit in MAX_PATH.
std::optional<std::wstring> CacheFolder() {
  const std::wstring& profile = process_globals::ProfilePath();
  if (profile.empty()) return std::nullopt;
  std::wstring folder = profile + L"\\CacheIE";
  // The unexpanded path is checked first; expansion can still lengthen it.
  if (folder.size() > kPathCapacity) return std::nullopt;
  wchar_t expanded[MAX_PATH] = {};
  const DWORD expanded_length = ::ExpandEnvironmentStringsW(folder.c_str(), expanded, MAX_PATH);
  // The returned count includes the terminator, so a value above MAX_PATH means the expansion did
  // not fit.
  if (expanded_length == 0 || expanded_length > MAX_PATH) return std::nullopt;

  wchar_t module[MAX_PATH] = {};
  const DWORD module_length = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
  if (module_length == 0 || module_length >= MAX_PATH) return std::nullopt;
  wchar_t directory[MAX_PATH] = {};
  const DWORD short_length = ::GetShortPathNameW(module, directory, MAX_PATH);
  // When the short name cannot be had, the long module path is used instead.
  if (short_length == 0 || short_length >= MAX_PATH) std::wcscpy(directory, module);
  wchar_t* const slash = std::wcsrchr(directory, L'\\');
  if (slash == nullptr) return std::nullopt;
  // This cuts after the last backslash and keeps it, which leaves the program's folder.
  slash[1] = 0;

  wchar_t combined[MAX_PATH] = {};
  // An absolute expanded path replaces directory; a relative one is appended to it.
  if (::PathCombineW(combined, directory, expanded) == nullptr) return std::nullopt;
  std::wstring path = combined;
  if (path.empty()) return std::nullopt;
  // CreateDirectories only creates components followed by a backslash, so one is added for the
  // last folder and removed afterwards.
  if (path.back() != L'\\') path.push_back(L'\\');
  CreateDirectories(path);
  path.pop_back();
  // 259 characters plus the terminator fill a MAX_PATH buffer, which the folder-path replacements
  // copy into.
  if (path.size() > kPathCapacity) return std::nullopt;
  return path;
}

// The low byte holds the CSIDL, and high bits are flags. So CSIDL_INTERNET_CACHE |
// CSIDL_FLAG_CREATE still matches.
bool IsInternetCache(int folder) noexcept { return (folder & 0xFF) == CSIDL_INTERNET_CACHE; }

}  // namespace

BOOL WINAPI GetUrlCacheEntryInfoExW(LPCWSTR url, LPINTERNET_CACHE_ENTRY_INFOW info,
                                    LPDWORD info_size, LPWSTR redirect_url, LPDWORD redirect_size,
                                    LPVOID reserved, DWORD flags) {
  // Calls made while a real-call scope is active, and non-history queries, go to the real function
  // unchanged.
  if (RealCallScope::Active() || !StartsWithAsciiNoCase(url, kVisitedPrefix)) {
    return Real().get_url_cache_entry_info_ex_w(url, info, info_size, redirect_url, redirect_size,
                                                reserved, flags);
  }
  bool visited = false;
  try {
    // A URL that cannot be converted to ANSI counts as not visited.
    if (const std::optional<std::string> narrow = ToAnsi(std::wstring(VisitedUrl(url)).c_str())) {
      visited = QueryVisitedLink(*narrow);
    }
  } catch (...) {
    visited = false;
  }
  if (!visited) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // The entry exists; a caller that asked for its record gets an empty one.
  if (info != nullptr && info_size != nullptr) {
    // This follows the usual two-call size protocol: the caller learns the size it needs and
    // retries.
    if (*info_size < sizeof(INTERNET_CACHE_ENTRY_INFOW)) {
      *info_size = sizeof(INTERNET_CACHE_ENTRY_INFOW);
      ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    // The record is all zeros apart from its size field; it carries no URL or file data.
    std::memset(info, 0, sizeof(INTERNET_CACHE_ENTRY_INFOW));
    info->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOW);
    *info_size = sizeof(INTERNET_CACHE_ENTRY_INFOW);
  }
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  if (RealCallScope::Active()) {
    return Real().set_window_pos(window, insert_after, x, y, cx, cy, flags);
  }
  // The call then returns success without moving or resizing the window, even if it asked for
  // that.
  if ((flags & SWP_NOZORDER) == 0 && insert_after == HWND_BOTTOM && window != nullptr &&
      ::GetAncestor(window, GA_ROOT) == window) {
    return 1;  // a top-level window is never pushed behind all others
  }
  if ((flags & SWP_NOSIZE) != 0 && (flags & SWP_NOMOVE) != 0) {
    // A call that neither moves nor sizes the window needs no adjustment.
    return Real().set_window_pos(window, insert_after, x, y, cx, cy, flags);
  }
  const HWND parent = window != nullptr ? ::GetAncestor(window, GA_PARENT) : nullptr;
  if (parent != nullptr && HasClass(window, kControlWindowClass) &&
      HasClass(parent, kHostingWindowClass) &&
      ::GetPropW(parent, kHostingWindowProperty) != nullptr) {
    // The control fills its hosting window, its border outside the client area. The rectangle
    // comes from the hosting window itself; the property's pointer is never followed.
    RECT client{};
    if (::GetClientRect(parent, &client)) {
      // Example: a client rectangle of 0,0,800,600 gives x=-2, y=-2, cx=804, cy=604. If
      // GetClientRect fails, the caller's values stand.
      x = client.left - kControlBorder;
      y = client.top - kControlBorder;
      cx = client.right - client.left + 2 * kControlBorder;
      cy = client.bottom - client.top + 2 * kControlBorder;
    }
  }
  return Real().set_window_pos(window, insert_after, x, y, cx, cy, flags);
}

HRESULT WINAPI SHGetFolderPathA(HWND window, int folder, HANDLE token, DWORD flags, LPSTR path) {
  if (!RealCallScope::Active() && IsInternetCache(folder) && path != nullptr) {
    try {
      if (const std::optional<std::wstring> cache = CacheFolder()) {
        if (const std::optional<std::string> narrow = ToAnsi(cache->c_str());
            narrow && narrow->size() <= kPathCapacity) {
          std::memcpy(path, narrow->c_str(), narrow->size() + 1);
          return S_OK;
        }
      }
    } catch (...) {
    }
  }
  // The scope makes shell calls made inside the real function bypass these replacements.
  RealCallScope real_calls;
  return Real().sh_get_folder_path_a(window, folder, token, flags, path);
}

HRESULT WINAPI SHGetFolderPathW(HWND window, int folder, HANDLE token, DWORD flags, LPWSTR path) {
  if (!RealCallScope::Active() && IsInternetCache(folder) && path != nullptr) {
    try {
      if (const std::optional<std::wstring> cache = CacheFolder()) {
        // At most 259 characters plus the terminator, which fits the MAX_PATH buffer the API's
        // callers supply.
        std::wmemcpy(path, cache->c_str(), cache->size() + 1);
        return S_OK;
      }
    } catch (...) {
    }
  }
  RealCallScope real_calls;
  return Real().sh_get_folder_path_w(window, folder, token, flags, path);
}

}  // namespace interception::replacement
