// A menu this program created (CreateMenu, CreatePopupMenu, LoadMenu) and no window holds,
// destroyed by DestroyMenu. A menu given to a window with SetMenu is the window's: Release it.
#ifndef TESSEL_BASE_WIN_SCOPED_MENU_H_
#define TESSEL_BASE_WIN_SCOPED_MENU_H_

#include <windows.h>

#include "base/win/scoped_generic.h"

namespace base::win {

struct MenuTraits {
  using Handle = HMENU;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle menu) noexcept { return menu != nullptr; }
  static void Close(Handle menu) noexcept { ::DestroyMenu(menu); }
};

using ScopedMenu = ScopedGeneric<MenuTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_MENU_H_
