/*
 * A static atomic counter; Skip advances it by compare-exchange.
 */
#include "host/page_id_source.h"

#include <limits>

PageIdSource& PageIdSource::Process() noexcept {
  static PageIdSource source;
  return source;
}

void PageIdSource::Skip(std::int32_t count) noexcept {
  std::int32_t current = next_.load();
  for (;;) {
    // The sum is computed in 64 bits so the range test cannot overflow; a failed exchange reloads
    // current and retries.
    const std::int64_t next = static_cast<std::int64_t>(current) + count + 1;
    if (next < std::numeric_limits<std::int32_t>::min() ||
        next > std::numeric_limits<std::int32_t>::max()) {
      return;
    }
    if (next_.compare_exchange_weak(current, static_cast<std::int32_t>(next))) return;
  }
}
