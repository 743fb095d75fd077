// A file search (FindFirstFileW), closed by FindClose, not CloseHandle. A failed search is
// INVALID_HANDLE_VALUE.
#ifndef TESSEL_BASE_WIN_SCOPED_FIND_FILE_H_
#define TESSEL_BASE_WIN_SCOPED_FIND_FILE_H_

#include <windows.h>

#include "base/win/scoped_generic.h"

namespace base::win {

struct FindFileTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle find) noexcept {
    return find != INVALID_HANDLE_VALUE && find != nullptr;
  }
  static void Close(Handle find) noexcept { ::FindClose(find); }
};

using ScopedFindFile = ScopedGeneric<FindFileTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_FIND_FILE_H_
