// Memory that COM allocated with CoTaskMemAlloc for the caller to free with CoTaskMemFree (strings
// from out parameters, item-ID lists). T is the pointer type the call hands out.
#ifndef TESSEL_BASE_WIN_SCOPED_CO_TASK_MEMORY_H_
#define TESSEL_BASE_WIN_SCOPED_CO_TASK_MEMORY_H_

#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include "base/win/scoped_generic.h"

namespace base::win {

template <class T>
struct CoTaskMemoryTraits {
  using Handle = T;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle memory) noexcept { return memory != nullptr; }
  static void Close(Handle memory) noexcept { ::CoTaskMemFree(memory); }
};

template <class T>
using ScopedCoTaskMemory = ScopedGeneric<CoTaskMemoryTraits<T>>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_CO_TASK_MEMORY_H_
