// The process's clocks, in microseconds.
//
// The tick clock counts from an arbitrary start and never goes backwards (timeGetTime widened to
// 64 bits). The wall clock is the system time since 1601-01-01 UTC, advanced by the tick clock
// between references taken at most a minute apart; delayed tasks are scheduled on it.
#ifndef TESSEL_BASE_WIN_CLOCK_H_
#define TESSEL_BASE_WIN_CLOCK_H_

#include <cstdint>

namespace base {

[[nodiscard]] std::int64_t TicksNow() noexcept;
[[nodiscard]] std::int64_t WallClockNow() noexcept;

}  // namespace base

#endif  // TESSEL_BASE_WIN_CLOCK_H_
