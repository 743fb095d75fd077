// The wall clock: a system-time reference advanced by the tick clock, taken again once more than
// a minute of ticks has passed, so that reading it costs no system-time call in between and it
// never runs backwards within a minute.
#ifndef TESSEL_BASE_WALL_CLOCK_ANCHOR_H_
#define TESSEL_BASE_WALL_CLOCK_ANCHOR_H_

#include <cstdint>

namespace base {

// Not thread-safe: the caller serialises calls.
class WallClockAnchor {
 public:
  static constexpr std::int64_t kReanchorAfterMicroseconds = 60'000'000;

  // ticks: the tick clock now; system_time: the system time now. Both in microseconds; the result
  // is in the system time's epoch.
  [[nodiscard]] std::int64_t Now(std::int64_t ticks, std::int64_t system_time) noexcept {
    if (!anchored_ || ticks - reference_ticks_ > kReanchorAfterMicroseconds) {
      reference_ticks_ = ticks;
      reference_time_ = system_time;
      anchored_ = true;
    }
    return reference_time_ + (ticks - reference_ticks_);
  }

 private:
  bool anchored_ = false;
  std::int64_t reference_ticks_ = 0;
  std::int64_t reference_time_ = 0;
};

}  // namespace base

#endif  // TESSEL_BASE_WALL_CLOCK_ANCHOR_H_
