// Zoom arithmetic, the find throttle, the walk of find-in-page over a page's documents, and the
// page-encoding names.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/find_throttle.h"
#include "host/find_walk.h"
#include "host/page_encoding.h"
#include "host/zoom_level.h"

namespace {

// These extremes push zoom steps past the point where adding two of them would overflow 32 bits.
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

TEST(ZoomLevel, CommandsGiveLevelAndPercent) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> commands;  // applied from level 0
    std::int32_t level;
    std::int32_t percent;
  };
  // Command 0 resets. 9998, 10000 and 10004 set the level to the command less 10000, while 9997
  // and -10005 are ordinary steps that hit the ends. Each command is clamped before the next:
  // kIntMax then -1 ends one below kMaxLevel, not at a clamped kIntMax - 1.
  const Case cases[] = {
      {"absolute 100%", {3, 10000}, 0, 100},
      {"absolute lowest", {9998}, -2, 75},
      {"absolute highest", {10004}, 4, 200},
      {"one step twice", {1, 1}, 2, 150},
      {"zero resets", {3, 0}, 0, 100},
      {"one step out", {-1}, -1, 88},
      {"three steps out", {-3}, -3, 63},
      {"just below absolute is a step", {9997}, zoom::kMaxLevel, 1000},
      {"just above absolute is a step", {-10005}, zoom::kMinLevel, 13},
      {"relative from absolute", {10004, -1}, 3, 175},
      // Steps that would overflow the level, or its percentage, stop at the ends.
      {"largest steps in", {kIntMax, kIntMax, 1}, zoom::kMaxLevel, 1000},
      {"largest steps out", {kIntMin, kIntMin, -1}, zoom::kMinLevel, 13},
      {"back from the end", {kIntMax, -1}, zoom::kMaxLevel - 1, 975},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t level = 0;
    for (const std::int32_t command : c.commands) level = zoom::ApplyCommand(level, command);
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(zoom::ZoomPercent(level), c.percent);
  }
}

TEST(ZoomLevel, PercentOfLevels) {
  // Each level moves the percentage 25 from 100, with a half rounding up: -1 gives 87.5, shown as
  // 88, and -3 gives 62.5, shown as 63. Past the ends the value stays at 13 and 1000.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {-2, 75}, {-1, 88}, {0, 100},   {1, 125}, {2, 150},   {3, 175},      {4, 200},
      {-3, 63}, {-7, 13}, {36, 1000}, {-8, 13}, {37, 1000}, {kIntMin, 13}, {kIntMax, 1000},
  };
  for (const auto& [level, percent] : cases) {
    SCOPED_TRACE(level);
    EXPECT_EQ(zoom::ZoomPercent(level), percent);
  }
}

TEST(FindThrottle, DropsRequestsWithin100Ms) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, bool>> requests;  // tick, accepted
  };
  // A request is accepted when at least 100 ticks have passed since the last accepted one, counted
  // in unsigned 32-bit arithmetic. From 0xFFFFFFF0, tick 0x50 is 0x60 = 96 ticks on and is
  // dropped, while 0x54 is 100 on and is taken. The very first request is accepted even at tick 0.
  const Case cases[] = {
      {"first at tick 0", {{0, true}}},
      {"50 ms apart", {{1000, true}, {1050, false}}},
      {"99 then 100 ms", {{1000, true}, {1099, false}, {1100, true}}},
      {"dropped ones do not count", {{1000, true}, {1060, false}, {1120, true}}},
      {"across the wrap", {{0xFFFFFFF0u, true}, {0x50, false}, {0x54, true}}},
      {"a long pause", {{5, true}, {0x80000000u, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FindThrottle throttle;
    for (const auto& [tick, accepted] : c.requests) {
      SCOPED_TRACE(tick);
      EXPECT_EQ(throttle.Accept(tick), accepted);
    }
  }
}

// A page of documents with the text stream offsets of their visible matches; the walker's
// caller as the hosting window runs it: the current document and match, the ordinal.
struct FakePage {
  // Match offsets for each document, ascending in every case here, which FindNext relies on when
  // it picks the nearest match.
  std::vector<std::vector<int>> documents;
  // Index of the current document; empty before the first find and after a miss.
  std::optional<std::size_t> current;
  int at = -1;  // the current match's offset in the current document
  // The 1-based number the walker would show; 0 before any match.
  std::int32_t ordinal = 0;

  std::int32_t Matches() const {
    std::int32_t n = 0;
    for (const auto& d : documents) n += static_cast<std::int32_t>(d.size());
    return n;
  }
  // The 1-based place of the current match in page order.
  std::int32_t PlaceOfCurrent() const {
    // Counts matches in document order up to and including the current one; returns 0 when there
    // is no current match.
    std::int32_t place = 0;
    for (std::size_t d = 0; d < documents.size(); ++d) {
      for (const int offset : documents[d]) {
        ++place;
        if (current == d && offset == at) return place;
      }
    }
    return 0;
  }
  bool FindNext(bool forward) {
    for (const find_walk::Visit& visit :
         find_walk::SearchOrder(documents.size(), current, forward)) {
      const auto& offsets = documents[visit.document];
      std::optional<int> hit;
      for (const int offset : offsets) {
        // In the current document only matches past at, in the search direction, qualify; in any
        // other visit every match does. Forward keeps the first qualifying offset and backward the
        // last, so both take the nearest one.
        const bool after = !visit.from_current || (forward ? offset > at : offset < at);
        if (!after) continue;
        if (forward && !hit) hit = offset;
        if (!forward) hit = offset;  // the last one before
      }
      if (hit) {
        current = visit.document;
        at = *hit;
        // The ordinal moves one step over the page's total and wraps the way the visit order
        // wraps, which is what the ordinal test checks against PlaceOfCurrent.
        ordinal = find_walk::NextOrdinal(ordinal, Matches(), forward);
        return true;
      }
    }
    // After a full walk without a hit the current document is forgotten and the ordinal is left as
    // it was.
    current.reset();
    return false;
  }
};

TEST(FindWalk, OrdinalFollowsThePlaceOfTheMatchInPageOrder) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> documents;
    std::vector<bool> steps;  // true forward
  };
  // Seven forward steps go round a three-match page twice, then eight go back, then the direction
  // flips twice.
  const std::vector<bool> forward_then_back = {true,  true,  true,  true,  true,  true,
                                               true,  false, false, false, false, false,
                                               false, false, false, true,  false};
  // In the one-match case, a forward step from offset 6 finds nothing past it in its own document,
  // passes the empty one and takes 6 again on the second visit, and the ordinal wraps from 1 to 1.
  const Case cases[] = {
      {"one document", {{3, 9, 20}}, forward_then_back},
      {"top and a frame", {{3}, {5, 8}}, forward_then_back},
      {"top and two frames", {{3, 9}, {5}, {1, 2}}, forward_then_back},
      {"empty documents between", {{}, {4}, {}, {7}, {}}, forward_then_back},
      {"backward first", {{3, 9}, {5}, {1, 2}}, {false, false, false, true, false, false, false}},
      {"one match", {{}, {6}}, {true, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePage page;
    page.documents = c.documents;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      // ASSERT stops a case at its first miss; every page here has a match, so each step must find
      // one.
      ASSERT_TRUE(page.FindNext(c.steps[i]));
      EXPECT_EQ(page.ordinal, page.PlaceOfCurrent());
    }
  }
}

TEST(FindWalk, NothingFoundWalksTwiceAndForgetsTheDocument) {
  FakePage page;
  page.documents = {{}, {}, {}};
  page.current = 1;
  EXPECT_FALSE(page.FindNext(true));
  EXPECT_FALSE(page.current.has_value());
  // The ordinal stays 0 because no hit ever reached NextOrdinal.
  EXPECT_EQ(page.ordinal, 0);
}

TEST(FindWalk, SearchOrder) {
  struct Case {
    const char* name;
    std::size_t count;
    std::optional<std::size_t> current;
    bool forward;
    std::vector<std::pair<std::size_t, bool>> order;
  };
  // Each visit pairs a document index with whether only matches past the current one count. From
  // document 1 of 3 going forward, the order is 1 in part, 2, 0, 1 in full, then 2. With no
  // current document, or one beyond the count, every document is visited twice, starting from the
  // direction's first.
  const Case cases[] = {
      {"no documents", 0, std::nullopt, true, {}},
      {"forward from none",
       2,
       std::nullopt,
       true,
       {{0, false}, {1, false}, {0, false}, {1, false}}},
      {"forward from the middle",
       3,
       1,
       true,
       {{1, true}, {2, false}, {0, false}, {1, false}, {2, false}}},
      {"backward from the middle",
       3,
       1,
       false,
       {{1, true}, {0, false}, {2, false}, {1, false}, {0, false}}},
      {"backward from none",
       2,
       std::nullopt,
       false,
       {{1, false}, {0, false}, {1, false}, {0, false}}},
      {"current no longer listed", 2, 5, true, {{0, false}, {1, false}, {0, false}, {1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::size_t, bool>> order;
    for (const auto& visit : find_walk::SearchOrder(c.count, c.current, c.forward)) {
      order.emplace_back(visit.document, visit.from_current);
    }
    EXPECT_EQ(order, c.order);
  }
}

TEST(FindWalk, NextOrdinal) {
  struct Case {
    std::int32_t ordinal, matches;
    bool forward;
    std::int32_t next;
  };
  // Forward adds one and wraps to 1 past the total, even from an ordinal already beyond it.
  // Backward subtracts one and wraps from 1, or from 0, to the total. Zero matches still gives 1
  // going forward.
  const Case cases[] = {
      {0, 3, true, 1},  {1, 3, true, 2},  {3, 3, true, 1}, {0, 3, false, 3},
      {1, 3, false, 3}, {2, 3, false, 1}, {0, 0, true, 1}, {5, 3, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ordinal << "/" << c.matches << " " << c.forward);
    EXPECT_EQ(find_walk::NextOrdinal(c.ordinal, c.matches, c.forward), c.next);
  }
}

TEST(PageEncoding, CommandIds) {
  // Only exact spellings map, and several names share an id. A change of case, a trailing space,
  // an empty name or an unknown name gives 0.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"UTF-8", 3641},
      {"UTF-16LE", 3641},
      {"Shift_JIS", 3636},
      {"EUC-JP", 3635},
      {"ISO-2022-JP", 3635},
      {"GBK", 3620},
      {"gb18030", 3619},
      {"windows-1251", 3627},
      {"ISO-8859-4", 3614},
      {"macintosh", 3644},
      {"windows-949", 3637},
      // Exact names only.
      {"utf-8", 0},
      {"shift_jis", 0},
      {"WINDOWS-1251", 0},
      {"", 0},
      {"UTF-8 ", 0},
      {"x-unknown", 0},
  };
  for (const auto& [name, id] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(page_encoding::CommandIdFor(name), id);
  }
}

TEST(PageEncoding, NormalizesDocumentCharsets) {
  // Known names in any case come back in a single spelling, with aliases joined, such as gb2312 to
  // GBK and big5-hkscs to Big5. Names starting windows- in any case come back lower-cased, and
  // bare windows- is kept as is. Anything else comes back upper-cased, trailing space included.
  const std::pair<const char*, const char*> cases[] = {
      {"shift_jis", "Shift_JIS"},
      {"gb2312", "GBK"},
      {"WINDOWS-1251", "windows-1251"},
      {"utf-8", "UTF-8"},
      {"Windows-1252", "windows-1252"},
      {"big5", "Big5"},
      {"big5-hkscs", "Big5"},
      {"GB18030", "gb18030"},
      {"iso-8859-1", "ISO-8859-1"},
      {"euc-kr", "EUC-KR"},
      {"windows-", "windows-"},
      {"window-1252", "WINDOW-1252"},
      {"", ""},
      {"gb2312 ", "GB2312 "},
  };
  for (const auto& [charset, name] : cases) {
    SCOPED_TRACE(charset);
    EXPECT_EQ(page_encoding::NormalizeCharset(charset), name);
  }
}

}  // namespace
