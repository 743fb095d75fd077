// A loaded module (LoadLibrary), freed on destruction.
#ifndef TESSEL_BASE_WIN_SCOPED_MODULE_H_
#define TESSEL_BASE_WIN_SCOPED_MODULE_H_

#include <windows.h>

#include "base/win/scoped_generic.h"

namespace base::win {

// Null is both the empty value and what a failed LoadLibrary returns, so storing a failure frees
// nothing.
struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle module) noexcept { return module != nullptr; }
  // FreeLibrary drops one load count, so each successful load needs its own owner.
  static void Close(Handle module) noexcept { ::FreeLibrary(module); }
};

using ScopedModule = ScopedGeneric<ModuleTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_MODULE_H_
