// A URL-cache enumeration (FindFirstUrlCacheEntryW), closed by FindCloseUrlCache, not CloseHandle.
// Users link wininet.
#ifndef TESSEL_BASE_WIN_SCOPED_URL_CACHE_FIND_H_
#define TESSEL_BASE_WIN_SCOPED_URL_CACHE_FIND_H_

#include <windows.h>
// After windows.h, which it needs.
#include <wininet.h>

#include "base/win/scoped_generic.h"

namespace base::win {

struct UrlCacheFindTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle handle) noexcept { return handle != nullptr; }
  static void Close(Handle handle) noexcept { ::FindCloseUrlCache(handle); }
};

using ScopedUrlCacheFind = ScopedGeneric<UrlCacheFindTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_URL_CACHE_FIND_H_
