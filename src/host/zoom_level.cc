#include "host/zoom_level.h"

#include <algorithm>

namespace zoom {

namespace {

constexpr std::int32_t kAbsoluteBase = 10000;
constexpr std::int32_t kAbsoluteMin = 9998;
constexpr std::int32_t kAbsoluteMax = 10004;

}  // namespace

std::int32_t ApplyCommand(std::int32_t level, std::int32_t command) noexcept {
  if (command >= kAbsoluteMin && command <= kAbsoluteMax) return command - kAbsoluteBase;
  if (command == 0) return 0;
  // Summed in 64 bits: a step of any size from any kept level ends inside the range.
  const std::int64_t next = static_cast<std::int64_t>(level) + command;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, kMinLevel, kMaxLevel));
}

std::int32_t ZoomPercent(std::int32_t level) noexcept {
  const std::int32_t kept = std::clamp(level, kMinLevel, kMaxLevel);
  return kept <= 0 ? 100 + kept * 100 / 8 : 100 + kept * 100 / 4;
}

}  // namespace zoom
