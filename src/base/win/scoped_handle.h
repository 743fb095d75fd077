// Move-only owners of kernel handles. Handles that fail as null (events, threads, processes,
// mutexes, completion ports) and those that fail as INVALID_HANDLE_VALUE (files, pipes) get
// separate types: each starts, and is left by Release, holding its own kind's failure value.
// Neither value is ever closed by either type: a failure stored in the wrong kind of owner reads
// as empty instead of as a handle.
#ifndef TESSEL_BASE_WIN_SCOPED_HANDLE_H_
#define TESSEL_BASE_WIN_SCOPED_HANDLE_H_

#include <windows.h>

#include "base/win/scoped_generic.h"

namespace base::win {

namespace detail {
[[nodiscard]] inline bool IsKernelHandle(HANDLE handle) noexcept {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}
}  // namespace detail

struct NullHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle handle) noexcept { return detail::IsKernelHandle(handle); }
  static void Close(Handle handle) noexcept { ::CloseHandle(handle); }
};

struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle handle) noexcept { return detail::IsKernelHandle(handle); }
  static void Close(Handle handle) noexcept { ::CloseHandle(handle); }
};

using ScopedHandle = ScopedGeneric<NullHandleTraits>;
using ScopedFileHandle = ScopedGeneric<FileHandleTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_HANDLE_H_
