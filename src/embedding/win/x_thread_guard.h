// XThreadGuard: the process-wide watchdog of control threads. A thread registered with Watch has
// 10000 ms to end; a watchdog thread sweeps the table every 1500 ms, and a thread still running
// when its time is up is terminated (exit code 0, its handle closed) and its owner told through
// OnControlThreadExit. So a registered thread ends between 9000 and 10500 ms after Watch.
//
// Start-up, once: XThreadGuard::Start(). The watchdog runs until the process ends.
#ifndef TESSEL_EMBEDDING_WIN_X_THREAD_GUARD_H_
#define TESSEL_EMBEDDING_WIN_X_THREAD_GUARD_H_

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/win/critical_section.h"
#include "embedding/thread_watch_table.h"

class XThreadGuard {
 public:
  // Starts the watchdog thread unless it runs already.
  static void Start() noexcept;

  // Gives the thread its budget. key: the identifier of the thread the owner's window was created
  // on; thread: the handle to end (the watchdog closes it when it ends the thread); owner: told
  // through owner->OnControlThreadExit() when the thread had to be ended (an exception it throws
  // is swallowed). Dropped silently when all 256 places are taken.
  template <class Owner>
  static void Watch(DWORD key, HANDLE thread, Owner* owner) noexcept {
    WatchWithCallback(key, thread, &CallOnControlThreadExit<Owner>, owner);
  }
  static void WatchWithCallback(DWORD key, HANDLE thread,
                                ThreadWatchTable::ExpireCallback on_expire, void* owner) noexcept;

  // Removes the first entry with this key and handle; nothing when there is none. Safe to call
  // from the owner's OnControlThreadExit while the watchdog is telling it. True when an entry was
  // removed.
  static bool Unwatch(DWORD key, HANDLE thread) noexcept;

  // For diagnostics and tests: the entries in use, and the sweeps done since Start.
  [[nodiscard]] static int WatchedCount() noexcept;
  [[nodiscard]] static std::uint64_t SweepCount() noexcept;

 private:
  XThreadGuard() noexcept = default;
  static XThreadGuard& Get() noexcept;
  static unsigned __stdcall WatchdogMain(void* self) noexcept;
  void Sweep() noexcept;

  template <class Owner>
  static void CallOnControlThreadExit(void* owner) {
    static_cast<Owner*>(owner)->OnControlThreadExit();
  }

  HANDLE watchdog_thread_ = nullptr;  // under lock_
  base::CriticalSection lock_;
  ThreadWatchTable table_;  // under lock_
  std::atomic<std::uint64_t> sweeps_ = 0;
};

#endif  // TESSEL_EMBEDDING_WIN_X_THREAD_GUARD_H_
