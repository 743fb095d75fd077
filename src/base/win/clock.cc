/*
 * Both clocks share one process-wide set of state behind a single lock. The tick clock widens
 * timeGetTime through a TickWidener, and the wall clock passes that tick value and the current
 * system time to a WallClockAnchor. Holding the lock around both keeps widener calls in order,
 * which its wrap detection needs.
 */
#include "base/win/clock.h"

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <mutex>

#include "base/tick_widener.h"
#include "base/wall_clock_anchor.h"
#include "base/win/critical_section.h"

namespace base {
namespace {

struct Clocks {
  CriticalSection lock;
  TickWidener ticks;
  WallClockAnchor wall;
};

Clocks& GetClocks() {
  static Clocks clocks;  // thread-safe initialisation; lives until the process ends
  return clocks;
}

std::int64_t TicksNowLocked(Clocks& clocks) noexcept {
  return clocks.ticks.WidenToMicroseconds(::timeGetTime());
}

}  // namespace

std::int64_t TicksNow() noexcept {
  Clocks& clocks = GetClocks();
  std::lock_guard guard(clocks.lock);
  return TicksNowLocked(clocks);
}

std::int64_t WallClockNow() noexcept {
  Clocks& clocks = GetClocks();
  std::lock_guard guard(clocks.lock);
  const std::int64_t ticks = TicksNowLocked(clocks);
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  // FILETIME counts 100 ns intervals, so dividing by 10 gives microseconds in the same epoch.
  const std::int64_t system_time =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) |
                                now.dwLowDateTime) /
      10;
  return clocks.wall.Now(ticks, system_time);
}

}  // namespace base
