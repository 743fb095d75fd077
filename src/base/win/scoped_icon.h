// An icon or cursor handle from LoadImageW or CreateIconIndirect, destroyed with DestroyIcon.
#ifndef TESSEL_BASE_WIN_SCOPED_ICON_H_
#define TESSEL_BASE_WIN_SCOPED_ICON_H_

#include <windows.h>

#include "base/win/scoped_generic.h"

namespace base::win {

struct IconTraits {
  using Handle = HICON;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle icon) noexcept { return icon != nullptr; }
  static void Close(Handle icon) noexcept { ::DestroyIcon(icon); }
};

using ScopedIcon = ScopedGeneric<IconTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_ICON_H_
