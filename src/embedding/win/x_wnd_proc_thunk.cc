/*
 * Binds the thunk to a pooled slot, giving back any earlier slot first.
 */
#include "embedding/win/x_wnd_proc_thunk.h"

#include "embedding/win/window_thunk_pool.h"

bool XWndProcThunk::WriteCode() noexcept {
  code_.Reset();
  code_ = WindowThunkPool::Instance().Acquire(owner_, reinterpret_cast<const void*>(target_));
  // On failure code_ stays empty, so code() is null.
  return static_cast<bool>(code_);
}

WNDPROC XWndProcThunk::code() const noexcept { return code_.procedure(); }
