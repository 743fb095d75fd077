/*
 * Wraps one kernel event in a ScopedHandle and passes each operation to the matching Win32 call;
 * the handle is created in the constructor and closed with the object.
 */
#include "base/win/waitable_event.h"

#include "base/logging.h"

namespace base {

WaitableEvent::WaitableEvent(bool manual_reset, bool initially_signaled)
    : handle_(::CreateEventW(nullptr, manual_reset, initially_signaled, nullptr)) {
  Check(static_cast<bool>(handle_), "handle_. ");
}

void WaitableEvent::Signal() noexcept { ::SetEvent(handle_.Get()); }

void WaitableEvent::Reset() noexcept { ::ResetEvent(handle_.Get()); }

void WaitableEvent::Wait() noexcept { ::WaitForSingleObject(handle_.Get(), INFINITE); }

bool WaitableEvent::TimedWait(DWORD timeout_ms) noexcept {
  return ::WaitForSingleObject(handle_.Get(), timeout_ms) == WAIT_OBJECT_0;
}

bool WaitableEvent::IsSet() noexcept { return TimedWait(0); }

std::size_t WaitableEvent::WaitAny(WaitableEvent* const* events, std::size_t count) noexcept {
  Check(count >= 1 && count <= MAXIMUM_WAIT_OBJECTS, "count <= MAXIMUM_WAIT_OBJECTS");
  // This array is sized to the Win32 limit, and the count check above keeps the copy inside it.
  HANDLE handles[MAXIMUM_WAIT_OBJECTS];
  for (std::size_t i = 0; i < count; ++i) handles[i] = events[i]->handle();
  const DWORD result =
      ::WaitForMultipleObjects(static_cast<DWORD>(count), handles, FALSE, INFINITE);
  // Only a broken handle makes an unlimited wait on our own events fail.
  Check(result < WAIT_OBJECT_0 + count, "WaitForMultipleObjects failed");
  // WaitForMultipleObjects reports the first signalled handle as WAIT_OBJECT_0 plus its position,
  // so the third event gives index 2.
  return result - WAIT_OBJECT_0;
}

}  // namespace base
