// A WinINet handle (session, connection or request), closed by InternetCloseHandle. Users link
// wininet.
#ifndef TESSEL_BASE_WIN_SCOPED_INTERNET_HANDLE_H_
#define TESSEL_BASE_WIN_SCOPED_INTERNET_HANDLE_H_

#include <windows.h>
// After windows.h, which it needs.
#include <wininet.h>

#include "base/win/scoped_generic.h"

namespace base::win {

struct InternetHandleTraits {
  using Handle = HINTERNET;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle handle) noexcept { return handle != nullptr; }
  static void Close(Handle handle) noexcept { ::InternetCloseHandle(handle); }
};

using ScopedInternetHandle = ScopedGeneric<InternetHandleTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_INTERNET_HANDLE_H_
