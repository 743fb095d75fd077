// The environment flags decided from the system's and the engine's version numbers, what they
// switch on, and the doubled separator of the context menu.
#include "embedding/environment_flags.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace embedding {

// Lets gtest print a failing EnvironmentFlags as its five named flags. Argument-dependent lookup
// only finds it beside the type, so it sits in namespace embedding and not in the anonymous
// namespace.
void PrintTo(const EnvironmentFlags& f, std::ostream* out) {
  *out << "{9x " << f.windows_9x << ", 2000 " << f.windows_2000 << ", Vista or 7 " << f.vista_or_7
       << ", engine 7 " << f.engine7 << ", engine 8 " << f.engine8 << "}";
}

namespace {

constexpr std::uint32_t kNt = kPlatformWin32Nt;
constexpr std::uint32_t k9x = kPlatformWin32Windows;
// The Win32s case passes version 6.1 and still expects no flag. The system flags therefore come
// only from the NT and 9x platform ids, and 9x at 5.0 still counts as 9x, not 2000.
constexpr std::uint32_t kWin32s = 0;

TEST(EnvironmentFlagsTest, SystemAndEngineVersionsSetTheirFlagsOnly) {
  struct Case {
    const char* name;
    std::uint32_t platform, major, minor;
    std::u16string_view engine;
    // Brace lists fill the flags in the order noted, and an empty {} means every flag is false.
    EnvironmentFlags expected;  // 9x, 2000, Vista or 7, engine 7, engine 8
  };
  // Only engine majors 7 and 8 set an engine flag; 9, 10 and 11 set none. Only NT 5.0 sets the
  // 2000 flag and only NT 6.0 or 6.1 the Vista-or-7 flag. The engine text is read from its leading
  // digits: "8" alone counts as 8, while " 8.0" with a leading space and the empty text count as
  // neither.
  const Case cases[] = {
      {"this runtime: 6.1, engine 9",
       kNt,
       6,
       1,
       u"9.0.8112.16421",
       {false, false, true, false, false}},
      {"NT 6.1, engine 8", kNt, 6, 1, u"8.0.7601.17514", {false, false, true, false, true}},
      {"NT 6.0, engine 7", kNt, 6, 0, u"7.0.6000.16386", {false, false, true, true, false}},
      {"NT 5.0", kNt, 5, 0, u"6.0.2800.1106", {false, true, false, false, false}},
      {"NT 5.1", kNt, 5, 1, u"8.0.6001.18702", {false, false, false, false, true}},
      {"NT 5.2", kNt, 5, 2, u"7.0.5730.13", {false, false, false, true, false}},
      {"NT 6.2", kNt, 6, 2, u"10.0.9200.16384", {}},
      {"NT 10.0, engine 11", kNt, 10, 0, u"11.0.19041.1", {}},
      {"9x", k9x, 4, 10, u"", {true, false, false, false, false}},
      {"9x version 5.0 is not 2000", k9x, 5, 0, u"", {true, false, false, false, false}},
      {"Win32s", kWin32s, 6, 1, u"", {}},
      {"no version record", kNt, 6, 1, u"", {false, false, true, false, false}},
      {"malformed text starting with 8", kNt, 6, 1, u"8", {false, false, true, false, true}},
      {"malformed text", kNt, 6, 1, u" 8.0", {false, false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole struct is compared in one check, so a flag set by mistake fails here just like a
    // flag that is missing.
    EXPECT_EQ(DecideEnvironmentFlags(c.platform, c.major, c.minor, c.engine), c.expected);
  }
}

TEST(EnvironmentFlagsTest, OpticalZoomWithEngines7And8SeparatorCleanUpWith8OnVistaOr7) {
  struct Case {
    const char* name;
    EnvironmentFlags flags;
    bool optical_zoom;
    bool separator_clean_up;
  };
  // Either engine flag alone is enough for the optical zoom, whatever the system. The separator
  // clean-up needs engine 8 and the Vista-or-7 flag together: engine 7 on Vista and engine 8 on XP
  // do not get it.
  const Case cases[] = {
      {"none", {}, false, false},
      {"engine 7 on Vista", {false, false, true, true, false}, true, false},
      {"engine 8 on Vista or 7", {false, false, true, false, true}, true, true},
      {"engine 8 on XP", {false, false, false, false, true}, true, false},
      {"Vista or 7 alone", {false, false, true, false, false}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpticalZoomAvailable(c.flags), c.optical_zoom);
    EXPECT_EQ(RemovesDoubledSeparator(c.flags), c.separator_clean_up);
  }
}

TEST(EnvironmentFlagsTest, TheFirstSeparatorDirectlyAfterAnotherIsFound) {
  struct Case {
    const char* name;
    std::vector<bool> separators;
    std::optional<std::size_t> expected;
  };
  // The answer is the index of the second separator of the first adjacent pair. Three in a row at
  // 1, 2, 3 give 2, and two pairs give the first pair's 1. With no adjacent pair the answer is
  // nullopt.
  const Case cases[] = {
      {"empty menu", {}, std::nullopt},
      {"one separator", {true}, std::nullopt},
      {"alternating", {false, true, false, true, false}, std::nullopt},
      {"two at the start", {true, true, false}, 1},
      {"two at the end", {false, true, true}, 2},
      {"three in a row: the second", {false, true, true, true}, 2},
      {"two pairs: the first", {true, true, false, true, true}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<bool>& v = c.separators;
    // std::vector<bool> is packed and has no contiguous bool storage to view as a span, so each
    // case is copied into a plain array. Eight entries cover the longest case, which has five.
    bool array[8] = {};
    for (std::size_t i = 0; i < v.size(); ++i) array[i] = v[i];
    EXPECT_EQ(FindDoubledSeparator(std::span<const bool>(array, v.size())), c.expected);
  }
}

}  // namespace
}  // namespace embedding
