// An owned SAFEARRAY, destroyed on destruction; Release hands it on (for example into a VARIANT,
// whose VariantClear then destroys it).
#ifndef TESSEL_BASE_WIN_SCOPED_SAFE_ARRAY_H_
#define TESSEL_BASE_WIN_SCOPED_SAFE_ARRAY_H_

#include <windows.h>
// After windows.h, which it needs.
#include <oleauto.h>

#include "base/win/scoped_generic.h"

namespace base::win {

struct SafeArrayTraits {
  using Handle = SAFEARRAY*;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle array) noexcept { return array != nullptr; }
  static void Close(Handle array) noexcept { ::SafeArrayDestroy(array); }
};

using ScopedSafeArray = ScopedGeneric<SafeArrayTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_SAFE_ARRAY_H_
