/*
 * Checks FindInText against one fixed UTF-16 text, one table row per case: a needle, a window
 * given as begin and end offsets, the search options, and the expected match offset or none.
 * SCOPED_TRACE labels each failure with its row name.
 */
#include "tools/standin_control/page/text_search.h"

#include <gtest/gtest.h>

#include <string>

namespace standin::page {
namespace {

TEST(TextSearchTest, FindsInTheWindow) {
  // Offsets in kText: "one" at 0 and 8, the CR LF pair at 11 and 12, "TWO" at 13, "twofold" at 18,
  // "Ünter" at 26 and "über" at 32, for 36 characters in all.
  constexpr std::u16string_view kText = u"One two one\r\nTWO, twofold Ünter über";
  struct Case {
    const char* name;
    std::u16string_view needle;
    size_t begin;
    size_t end;
    TextSearch how;
    std::optional<size_t> at;
  };
  const Case cases[] = {
      {"first, any case", u"one", 0, kText.size(), {}, 0},
      {"after the window start", u"one", 1, kText.size(), {}, 8},
      {"backward finds the last", u"one", 0, kText.size(), {.backward = true}, 8},
      {"backward within the window", u"one", 0, 10, {.backward = true}, 0},
      {"match case", u"TWO", 0, kText.size(), {.match_case = true}, 13},
      {"whole word skips twofold", u"two", 14, kText.size(), {.whole_word = true}, std::nullopt},
      {"without whole word", u"two", 14, kText.size(), {}, 18},
      {"Latin-1 folds", u"ünter", 0, kText.size(), {}, 26},
      {"breaks do not match letters", u"one TWO,", 0, kText.size(), {}, std::nullopt},
      {"the needle must fit the window", u"one", 8, 10, {}, std::nullopt},
      {"empty needle", u"", 0, kText.size(), {}, std::nullopt},
      {"window past the end", u"über", 30, 1000, {}, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindInText(kText, c.needle, c.begin, c.end, c.how), c.at);
  }
}

}  // namespace
}  // namespace standin::page
