// The watchdog with real threads. One program, one process-wide watchdog: every case is set up at
// once and the whole budget is waited out a single time.
#include "embedding/win/x_thread_guard.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <process.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// What a hosting window's OnControlThreadExit would see, recorded for the test.
struct Owner {
  enum class OnExit { kUnwatch, kNothing, kThrow };

  Owner(OnExit on_exit, Clock::time_point watched) : on_exit_(on_exit), watched_(watched) {}

  void OnControlThreadExit() {
    ++calls;
    sweeps_at_exit = XThreadGuard::SweepCount();
    ms_after_watch =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - watched_).count();
    DWORD flags = 0;
    handle_closed = !::GetHandleInformation(thread, &flags);
    if (on_exit_ == OnExit::kUnwatch) XThreadGuard::Unwatch(key, thread);
    if (on_exit_ == OnExit::kThrow) throw std::runtime_error("clean-up failed");
  }

  DWORD key = 0;
  HANDLE thread = nullptr;  // the handle given to the watchdog
  std::atomic<int> calls = 0;
  std::atomic<std::uint64_t> sweeps_at_exit = 0;
  std::atomic<long long> ms_after_watch = 0;
  std::atomic<bool> handle_closed = false;

 private:
  OnExit on_exit_;
  Clock::time_point watched_;
};

struct TestThread {
  HANDLE handle = nullptr;  // given to the watchdog
  HANDLE own = nullptr;     // the test's own handle, to look at the thread afterwards
  DWORD id = 0;
};

TestThread StartThread(unsigned(__stdcall* body)(void*), void* argument) {
  TestThread thread;
  unsigned id = 0;
  thread.handle = reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, body, argument, 0, &id));
  thread.id = id;
  ::DuplicateHandle(::GetCurrentProcess(), thread.handle, ::GetCurrentProcess(), &thread.own, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
  return thread;
}

HANDLE g_never = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);

unsigned __stdcall Hang(void*) {
  ::WaitForSingleObject(g_never, INFINITE);
  return 99;
}

unsigned __stdcall EndAtOnce(void*) { return 5; }

struct Heartbeat {
  std::atomic<long> beats = 0;
  std::atomic<bool> stop = false;
};

unsigned __stdcall Beat(void* argument) {
  auto* heartbeat = static_cast<Heartbeat*>(argument);
  while (!heartbeat->stop) {
    ++heartbeat->beats;
    ::Sleep(20);
  }
  return 7;
}

DWORD ExitCode(HANDLE thread) {
  DWORD code = 0;
  ::GetExitCodeThread(thread, &code);
  return code;
}

TEST(XThreadGuardTest, AHungThreadIsTerminatedOnTheSeventhSweepAndAnUnwatchedOneIsLeftAlone) {
  XThreadGuard::Start();
  XThreadGuard::Start();  // a second start changes nothing
  ASSERT_EQ(XThreadGuard::WatchedCount(), 0);

  // Hung threads whose owners unwatch (as the hosting window does), do nothing, or throw; the one
  // that throws comes first, so the sweep must go on past it.
  const TestThread throwing = StartThread(&Hang, nullptr);
  const TestThread unwatching = StartThread(&Hang, nullptr);
  const TestThread silent = StartThread(&Hang, nullptr);
  // A thread that has ended but is still listed: dropped at expiry, owner not told, handle kept.
  const TestThread ended = StartThread(&EndAtOnce, nullptr);
  ASSERT_EQ(::WaitForSingleObject(ended.own, 5000), WAIT_OBJECT_0);
  // A thread unwatched in time: never touched.
  Heartbeat heartbeat;
  const TestThread spared = StartThread(&Beat, &heartbeat);

  // Watch half-way between two sweeps, so that the figures below sit mid-range (9750 ms) rather
  // than at whichever edge the start-up happened to leave.
  const std::uint64_t started = XThreadGuard::SweepCount();
  while (XThreadGuard::SweepCount() == started) ::Sleep(10);
  ::Sleep(ThreadWatchTable::kSweepIntervalMs / 2);

  const Clock::time_point watched = Clock::now();
  Owner throwing_owner(Owner::OnExit::kThrow, watched);
  Owner unwatching_owner(Owner::OnExit::kUnwatch, watched);
  Owner silent_owner(Owner::OnExit::kNothing, watched);
  Owner ended_owner(Owner::OnExit::kUnwatch, watched);
  Owner spared_owner(Owner::OnExit::kUnwatch, watched);
  const struct {
    const TestThread& thread;
    Owner& owner;
  } watches[] = {{throwing, throwing_owner},
                 {unwatching, unwatching_owner},
                 {silent, silent_owner},
                 {ended, ended_owner},
                 {spared, spared_owner}};

  const std::uint64_t sweeps_before = XThreadGuard::SweepCount();
  for (const auto& w : watches) {
    w.owner.key = w.thread.id;
    w.owner.thread = w.thread.handle;
    XThreadGuard::Watch(w.thread.id, w.thread.handle, &w.owner);
  }
  // The watches took microseconds; a sweep in between would make the sweep numbers below off by
  // one.
  ASSERT_EQ(XThreadGuard::SweepCount(), sweeps_before);
  EXPECT_EQ(XThreadGuard::WatchedCount(), 5);

  ::Sleep(3000);
  XThreadGuard::Unwatch(spared.id, spared.handle);
  EXPECT_EQ(XThreadGuard::WatchedCount(), 4);

  // Wait for the expiry sweep to be over (WatchedCount waits for the sweep's lock).
  const Clock::time_point deadline = watched + std::chrono::seconds(14);
  while ((XThreadGuard::WatchedCount() != 0 || silent_owner.calls == 0) &&
         Clock::now() < deadline) {
    ::Sleep(50);
  }
  EXPECT_EQ(XThreadGuard::WatchedCount(), 0) << "each expired entry removed once, never below zero";

  for (Owner* owner : {&throwing_owner, &unwatching_owner, &silent_owner}) {
    SCOPED_TRACE(owner == &throwing_owner     ? "owner throws"
                 : owner == &unwatching_owner ? "owner unwatches"
                                              : "owner does nothing");
    EXPECT_EQ(owner->calls, 1);
    EXPECT_EQ(owner->sweeps_at_exit - sweeps_before, 7u) << "the seventh sweep after Watch";
    EXPECT_GE(owner->ms_after_watch, 9000);
    // 10500 ms at most whatever the phase; a little over is what seven sleeps may overrun on a
    // busy machine.
    EXPECT_LE(owner->ms_after_watch, 10500 + 300);
    EXPECT_TRUE(owner->handle_closed) << "closed before the owner is told";
    std::printf("watchdog: thread terminated on sweep %llu after Watch, %lld ms after Watch\n",
                static_cast<unsigned long long>(owner->sweeps_at_exit - sweeps_before),
                owner->ms_after_watch.load());
  }
  for (const TestThread* thread : {&throwing, &unwatching, &silent}) {
    EXPECT_EQ(::WaitForSingleObject(thread->own, 2000), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCode(thread->own), 0u);
    ::CloseHandle(thread->own);
  }

  EXPECT_EQ(ended_owner.calls, 0);
  DWORD flags = 0;
  EXPECT_TRUE(::GetHandleInformation(ended.handle, &flags)) << "not the watchdog's to close";
  EXPECT_EQ(ExitCode(ended.own), 5u);
  ::CloseHandle(ended.handle);
  ::CloseHandle(ended.own);

  EXPECT_EQ(spared_owner.calls, 0);
  EXPECT_EQ(::WaitForSingleObject(spared.own, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  const long beats = heartbeat.beats;
  ::Sleep(200);
  EXPECT_GT(heartbeat.beats, beats) << "still running, not suspended";
  heartbeat.stop = true;
  EXPECT_EQ(::WaitForSingleObject(spared.own, 2000), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCode(spared.own), 7u);
  ::CloseHandle(spared.handle);
  ::CloseHandle(spared.own);
}

}  // namespace
