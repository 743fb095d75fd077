// Page zoom arithmetic: the view's zoom level after a browser zoom command, and the percentage a
// level shows the page at.
#ifndef TESSEL_HOST_ZOOM_LEVEL_H_
#define TESSEL_HOST_ZOOM_LEVEL_H_

#include <cstdint>

namespace zoom {

// The levels a view keeps: the control zooms from 10% to 1000%, and levels -7 (13%) to 36
// (1000%) are the ones that stay inside that range. Relative steps stop at these ends.
inline constexpr std::int32_t kMinLevel = -7;
inline constexpr std::int32_t kMaxLevel = 36;

// The level after command: 9998..10004 set -2..4; 0 resets to 0; any other value is a relative
// step from level.
[[nodiscard]] std::int32_t ApplyCommand(std::int32_t level, std::int32_t command) noexcept;

// 100 + level x 100 / 8 at or below 0, 100 + level x 100 / 4 above (truncated toward zero):
// -2..4 give 75, 88, 100, 125, 150, 175, 200. Levels outside the kept range are brought into it.
[[nodiscard]] std::int32_t ZoomPercent(std::int32_t level) noexcept;

}  // namespace zoom

#endif  // TESSEL_HOST_ZOOM_LEVEL_H_
