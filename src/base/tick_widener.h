// Widens a wrapping 32-bit millisecond counter (timeGetTime) into a 64-bit microsecond clock.
#ifndef TESSEL_BASE_TICK_WIDENER_H_
#define TESSEL_BASE_TICK_WIDENER_H_

#include <cstdint>

namespace base {

// Not thread-safe: the caller serialises calls (the tick clock holds a lock around it).
class TickWidener {
 public:
  // Every time the counter is seen to go backwards it has wrapped: 2^32 ms are added from then on.
  [[nodiscard]] std::int64_t WidenToMicroseconds(std::uint32_t milliseconds) noexcept {
    if (milliseconds < last_) rollover_ += std::int64_t{1} << 32;
    last_ = milliseconds;
    return (rollover_ + milliseconds) * 1000;
  }

 private:
  std::uint32_t last_ = 0;
  std::int64_t rollover_ = 0;
};

}  // namespace base

#endif  // TESSEL_BASE_TICK_WIDENER_H_
