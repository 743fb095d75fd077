// An open registry key (RegOpenKeyExW, RegCreateKeyExW), closed by RegCloseKey.
#ifndef TESSEL_BASE_WIN_SCOPED_REG_KEY_H_
#define TESSEL_BASE_WIN_SCOPED_REG_KEY_H_

#include <windows.h>

#include "base/win/scoped_generic.h"

namespace base::win {

struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle key) noexcept { return key != nullptr; }
  static void Close(Handle key) noexcept { ::RegCloseKey(key); }
};

using ScopedRegKey = ScopedGeneric<RegKeyTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_REG_KEY_H_
