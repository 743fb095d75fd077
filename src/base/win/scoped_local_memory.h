// Memory that a Win32 call allocated with LocalAlloc for the caller to free with LocalFree
// (FormatMessage, ConvertSidToStringSid, CommandLineToArgvW, security descriptors from text).
// T is the pointer type the call hands out.
#ifndef TESSEL_BASE_WIN_SCOPED_LOCAL_MEMORY_H_
#define TESSEL_BASE_WIN_SCOPED_LOCAL_MEMORY_H_

#include <windows.h>

#include "base/win/scoped_generic.h"

namespace base::win {

template <class T>
struct LocalMemoryTraits {
  using Handle = T;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle memory) noexcept { return memory != nullptr; }
  static void Close(Handle memory) noexcept { ::LocalFree(memory); }
};

template <class T>
using ScopedLocalMemory = ScopedGeneric<LocalMemoryTraits<T>>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_LOCAL_MEMORY_H_
