// FindThrottle: find requests closer together than 100 ms (of any view) are dropped. One per
// process, used by the main thread only.
#ifndef TESSEL_HOST_FIND_THROTTLE_H_
#define TESSEL_HOST_FIND_THROTTLE_H_

#include <cstdint>

class FindThrottle {
 public:
  static constexpr std::uint32_t kIntervalMs = 100;

  // now_ms: a millisecond tick count that wraps at 2^32. True (and the time recorded) when the
  // request is to be carried out: the first one, and any at least kIntervalMs after the last
  // accepted one.
  [[nodiscard]] bool Accept(std::uint32_t now_ms) noexcept;

  // The process's throttle.
  [[nodiscard]] static FindThrottle& Process() noexcept;

 private:
  bool accepted_any_ = false;
  std::uint32_t last_ms_ = 0;
};

#endif  // TESSEL_HOST_FIND_THROTTLE_H_
