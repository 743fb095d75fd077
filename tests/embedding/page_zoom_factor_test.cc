/*
 * Checks how a page's zoom factor is read from the page's style zoom text, and how PageZoomFactor
 * picks, in order, the optical zoom, then that style factor, then 1. The style text reaches
 * PageZoomFactor through a callable, so the test can count whether it is ever read.
 */
#include "embedding/page_zoom_factor.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(PageZoomFactorTest, StyleZoomTexts) {
  struct Row {
    const char16_t* text;
    std::optional<double> factor;
  };
  // A percent sign divides by 100 ("150%" gives 1.5), a bare number is taken as it is, and spaces
  // are allowed before the number and the sign. Zero, negative, wordy, empty or number-less text
  // gives no factor. An overlong number still yields a factor of about 1e38 rather than none.
  const Row rows[] = {
      {u"150%", 1.5},
      {u" 80 %", 0.8},
      {u"1.5", 1.5},
      {u"100%", 1.0},
      {u".5", 0.5},
      {u"0%", std::nullopt},
      {u"0", std::nullopt},
      {u"-120%", std::nullopt},
      {u"normal", std::nullopt},
      {u"", std::nullopt},
      {u"%", std::nullopt},
      {u"9999999999999999999999999999999999999999%", 1e38},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    const std::optional<double> factor = embedding::StyleZoomFactor(row.text);
    ASSERT_EQ(factor.has_value(), row.factor.has_value());
    if (factor) {
      // Expected factors run from 0.5 to 1e38, so the check compares the ratio with 1 instead of
      // using a fixed absolute tolerance that would be meaningless at 1e38.
      EXPECT_NEAR(*factor / *row.factor, 1.0, 1e-9);
    }
  }
}

TEST(PageZoomFactorTest, OpticalZoomFirstThenStyleThenOne) {
  int style_reads = 0;
  // Each call builds a reader that bumps the shared counter when PageZoomFactor asks for the style
  // text, so a read that should have been skipped shows up.
  const auto style = [&style_reads](const char16_t* text) {
    return [&style_reads, text] {
      ++style_reads;
      return std::u16string_view(text);
    };
  };
  EXPECT_DOUBLE_EQ(embedding::PageZoomFactor(200, style(u"50%")), 2.0);
  EXPECT_EQ(style_reads, 0) << "the page's style is not read when the optical zoom answers";
  // An optical zoom of 0, a negative one or none at all is ignored and the style's 50% is used. A
  // positive one wins: 200 gives 2.0.
  EXPECT_DOUBLE_EQ(embedding::PageZoomFactor(0, style(u"50%")), 0.5);
  EXPECT_DOUBLE_EQ(embedding::PageZoomFactor(-10, style(u"50%")), 0.5);
  EXPECT_DOUBLE_EQ(embedding::PageZoomFactor(std::nullopt, style(u"50%")), 0.5);
  // A page (or the host's own wheel zoom) can set "0%" or "-120%": no division by them.
  EXPECT_DOUBLE_EQ(embedding::PageZoomFactor(std::nullopt, style(u"0%")), 1.0);
  EXPECT_DOUBLE_EQ(embedding::PageZoomFactor(std::nullopt, style(u"-120%")), 1.0);
  EXPECT_DOUBLE_EQ(embedding::PageZoomFactor(std::nullopt, style(u"")), 1.0);
}

}  // namespace
