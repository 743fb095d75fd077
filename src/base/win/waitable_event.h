// WaitableEvent: a kernel event object.
#ifndef TESSEL_BASE_WIN_WAITABLE_EVENT_H_
#define TESSEL_BASE_WIN_WAITABLE_EVENT_H_

#include <windows.h>

#include <cstddef>

#include "base/win/scoped_handle.h"

namespace base {

class WaitableEvent {
 public:
  // An event that cannot be created stops the process ("Check failed: handle_. ").
  WaitableEvent(bool manual_reset, bool initially_signaled);
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;
  ~WaitableEvent() = default;

  void Signal() noexcept;
  void Reset() noexcept;
  // Waits without time limit.
  void Wait() noexcept;
  // Waits up to timeout_ms; true when the event was signalled.
  [[nodiscard]] bool TimedWait(DWORD timeout_ms) noexcept;
  // Signalled now (a wait with time-out 0; consumes the signal of an auto-reset event).
  [[nodiscard]] bool IsSet() noexcept;

  // Waits without time limit for the first of count events (1 to 64) and returns its index.
  // More than 64 is a programming error and stops the process.
  [[nodiscard]] static std::size_t WaitAny(WaitableEvent* const* events,
                                           std::size_t count) noexcept;

  [[nodiscard]] HANDLE handle() const noexcept { return handle_.Get(); }

 private:
  win::ScopedHandle handle_;
};

}  // namespace base

#endif  // TESSEL_BASE_WIN_WAITABLE_EVENT_H_
