// Move-only owner of a URL-cache enumeration handle (FindFirstUrlCacheEntryW), which is closed
// with FindCloseUrlCache, not CloseHandle.
#ifndef TESSEL_BASE_WIN_SCOPED_URL_CACHE_FIND_H_
#define TESSEL_BASE_WIN_SCOPED_URL_CACHE_FIND_H_

#include <windows.h>
#include <wininet.h>

#include <utility>

#include "base/win/last_error.h"

namespace base::win {

class ScopedUrlCacheFind {
 public:
  ScopedUrlCacheFind() noexcept = default;
  explicit ScopedUrlCacheFind(HANDLE find) noexcept : find_(find) {}
  ScopedUrlCacheFind(ScopedUrlCacheFind&& other) noexcept : find_(other.Release()) {}
  ScopedUrlCacheFind& operator=(ScopedUrlCacheFind&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~ScopedUrlCacheFind() { Reset(); }

  [[nodiscard]] HANDLE Get() const noexcept { return find_; }
  [[nodiscard]] HANDLE Release() noexcept { return std::exchange(find_, nullptr); }
  // Closes the owned enumeration (keeping the thread's last error) and takes the new one.
  void Reset(HANDLE find = nullptr) noexcept {
    const HANDLE old = std::exchange(find_, find);
    if (old != nullptr) {
      const PreserveLastError keep_error;
      ::FindCloseUrlCache(old);
    }
  }
  explicit operator bool() const noexcept { return find_ != nullptr; }

 private:
  HANDLE find_ = nullptr;
};

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_URL_CACHE_FIND_H_
