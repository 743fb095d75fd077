#include <gtest/gtest.h>

#include <cstdint>

#include "base/tick_widener.h"
#include "base/wall_clock_anchor.h"

namespace base {
namespace {

TEST(TickWidenerTest, AddsTwoToTheThirtyTwoMillisecondsAtEachWrap) {
  TickWidener widener;
  constexpr std::int64_t kWrapUs = (std::int64_t{1} << 32) * 1000;
  EXPECT_EQ(widener.WidenToMicroseconds(5), 5'000);
  EXPECT_EQ(widener.WidenToMicroseconds(0xFFFFFFFF), std::int64_t{0xFFFFFFFF} * 1000);
  EXPECT_EQ(widener.WidenToMicroseconds(3), kWrapUs + 3'000);
  EXPECT_EQ(widener.WidenToMicroseconds(3), kWrapUs + 3'000);  // same value: no wrap
  EXPECT_EQ(widener.WidenToMicroseconds(2), 2 * kWrapUs + 2'000);
}

TEST(WallClockAnchorTest, AdvancesWithTicksAndReanchorsAfterAMinute) {
  WallClockAnchor anchor;
  // The first reading anchors: system time as given.
  EXPECT_EQ(anchor.Now(1'000'000, 500'000'000), 500'000'000);
  // Within a minute of ticks the system time is not looked at (it jumped here).
  EXPECT_EQ(anchor.Now(31'000'000, 900'000'000), 530'000'000);
  EXPECT_EQ(anchor.Now(61'000'000, 900'000'000), 560'000'000);  // exactly 60 s: still anchored
  // More than a minute later: a new reference.
  EXPECT_EQ(anchor.Now(61'000'001, 700'000'000), 700'000'000);
  EXPECT_EQ(anchor.Now(61'000'101, 0), 700'000'100);
}

}  // namespace
}  // namespace base
