#include "embedding/win/x_thread_guard.h"

#include <process.h>

#include <mutex>

#include "base/win/scoped_handle.h"

namespace {

// Ends the thread when it still runs. Suspended first, so that it stops where it is before it is
// terminated. The handle the watchdog was given becomes its own once it ends the thread, and is
// closed here; a thread that ended by itself leaves the handle with its owner.
bool EndThreadIfRunning(void* thread) noexcept {
  DWORD exit_code = 0;
  if (thread == nullptr || !::GetExitCodeThread(thread, &exit_code) || exit_code != STILL_ACTIVE) {
    return false;
  }
  const base::win::ScopedHandle ended(thread);
  ::SuspendThread(thread);
  ::TerminateThread(thread, 0);
  ::GetExitCodeThread(thread, &exit_code);
  return true;
}

}  // namespace

XThreadGuard& XThreadGuard::Get() noexcept {
  // Never destroyed: the watchdog thread may be sweeping while the process exits.
  static XThreadGuard* const instance = new XThreadGuard();
  return *instance;
}

void XThreadGuard::Start() noexcept {
  XThreadGuard& guard = Get();
  std::lock_guard lock(guard.lock_);
  if (guard.watchdog_thread_ != nullptr) return;
  guard.watchdog_thread_ =
      reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &WatchdogMain, &guard, 0, nullptr));
}

void XThreadGuard::WatchWithCallback(DWORD key, HANDLE thread,
                                     ThreadWatchTable::ExpireCallback on_expire,
                                     void* owner) noexcept {
  XThreadGuard& guard = Get();
  std::lock_guard lock(guard.lock_);
  static_cast<void>(guard.table_.Watch(key, thread, on_expire, owner));
}

bool XThreadGuard::Unwatch(DWORD key, HANDLE thread) noexcept {
  XThreadGuard& guard = Get();
  std::lock_guard lock(guard.lock_);
  return guard.table_.Unwatch(key, thread);
}

int XThreadGuard::WatchedCount() noexcept {
  XThreadGuard& guard = Get();
  std::lock_guard lock(guard.lock_);
  return guard.table_.count();
}

std::uint64_t XThreadGuard::SweepCount() noexcept { return Get().sweeps_.load(); }

unsigned __stdcall XThreadGuard::WatchdogMain(void* self) noexcept {
  auto* const guard = static_cast<XThreadGuard*>(self);
  for (;;) {
    ::Sleep(ThreadWatchTable::kSweepIntervalMs);
    guard->Sweep();
  }
}

void XThreadGuard::Sweep() noexcept {
  // The lock stays held while owners are told: their OnControlThreadExit unwatches, and the
  // critical section lets this thread in again.
  std::lock_guard lock(lock_);
  sweeps_.fetch_add(1);
  table_.Sweep(ThreadWatchTable::kSweepIntervalMs, &EndThreadIfRunning);
}
