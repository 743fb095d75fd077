// The drop target the document host handler gives a control that asks for one (GetDropTarget):
// a new wrapper, for the calling control thread's hosting window, around the control's own.
#ifndef TESSEL_HOSTING_WINDOW_VIEW_DROP_TARGET_H_
#define TESSEL_HOSTING_WINDOW_VIEW_DROP_TARGET_H_

#include <windows.h>
// After windows.h, which it needs.
#include <ole2.h>

// S_OK with *out holding the control's one reference; E_NOTIMPL (*out null) when the calling
// thread has no hosting window or no memory is left, so that the control keeps its own target.
[[nodiscard]] HRESULT GetViewDropTarget(IDropTarget* control_target, IDropTarget** out) noexcept;

#endif  // TESSEL_HOSTING_WINDOW_VIEW_DROP_TARGET_H_
