#include "host/find_throttle.h"

bool FindThrottle::Accept(std::uint32_t now_ms) noexcept {
  // Unsigned difference: correct across the tick count's wrap.
  if (accepted_any_ && now_ms - last_ms_ < kIntervalMs) return false;
  accepted_any_ = true;
  last_ms_ = now_ms;
  return true;
}

FindThrottle& FindThrottle::Process() noexcept {
  static FindThrottle throttle;
  return throttle;
}
