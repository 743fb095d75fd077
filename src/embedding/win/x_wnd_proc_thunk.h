// The per-window procedure of an XWnd and its link in the list of windows being created.
#ifndef TESSEL_EMBEDDING_WIN_X_WND_PROC_THUNK_H_
#define TESSEL_EMBEDDING_WIN_X_WND_PROC_THUNK_H_

#include <windows.h>

#include "embedding/win/window_thunk.h"

class XWnd;

// The procedure the thunk jumps to: the window procedure's arguments with the window handle
// replaced by the window's object.
using XWndThunkTarget = LRESULT(CALLBACK*)(XWnd* owner, UINT message, WPARAM wparam, LPARAM lparam);

// Embedded in its XWnd. owner_, thread_, target_ and next_ are set by XWnd::Create; the code is
// written when the window receives its first message and never changes while the window lives.
struct XWndProcThunk {
  XWndProcThunk() noexcept = default;
  XWndProcThunk(const XWndProcThunk&) = delete;
  XWndProcThunk& operator=(const XWndProcThunk&) = delete;

  // Takes a pooled slot whose code calls target_(owner_, message, wParam, lParam), returning any
  // earlier one. False when no slot can be had.
  [[nodiscard]] bool WriteCode() noexcept;
  // The code as a window procedure; null before WriteCode.
  [[nodiscard]] WNDPROC code() const noexcept;

  WindowThunk code_;
  XWnd* owner_ = nullptr;
  DWORD thread_ = 0;  // the creating thread: the key of the pending-creation list
  XWndThunkTarget target_ = nullptr;
  XWndProcThunk* next_ = nullptr;  // the next window being created
};

#endif  // TESSEL_EMBEDDING_WIN_X_WND_PROC_THUNK_H_
