// A window's drop-target registration: holds the window that RegisterDragDrop succeeded on and
// revokes it (RevokeDragDrop) on destruction. Store the window only after the registration
// succeeded; a failed one holds nothing to revoke.
#ifndef TESSEL_BASE_WIN_SCOPED_DRAG_DROP_REGISTRATION_H_
#define TESSEL_BASE_WIN_SCOPED_DRAG_DROP_REGISTRATION_H_

#include <windows.h>
// After windows.h, which it needs.
#include <ole2.h>

#include "base/win/scoped_generic.h"

namespace base::win {

struct DragDropRegistrationTraits {
  using Handle = HWND;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle window) noexcept { return window != nullptr; }
  static void Close(Handle window) noexcept { static_cast<void>(::RevokeDragDrop(window)); }
};

using ScopedDragDropRegistration = ScopedGeneric<DragDropRegistrationTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_DRAG_DROP_REGISTRATION_H_
