// Punycode encoding and decoding of domain labels.
#include "url/punycode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(PunycodeTest, EncodesAndDecodesLabels) {
  const struct {
    std::u32string_view label;
    std::string_view encoded;
  } cases[] = {
      {U"b\u00FCcher", "bcher-kva"},
      {U"m\u00FCnchen", "mnchen-3ya"},
      {U"\u00FC", "tda"},
      {U"\u00DF", "zca"},
      {U"\u2603", "n3h"},
      {U"\u03C0\u03B1\u03C1\u03AC\u03B4\u03B5\u03B9\u03B3\u03BC\u03B1", "hxajbheg2az3al"},
      {U"\U0001F600", "e28h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    std::string encoded;
    ASSERT_TRUE(url::punycode::Encode(c.label, encoded));
    EXPECT_EQ(encoded, c.encoded);
    std::u32string decoded;
    ASSERT_TRUE(url::punycode::Decode(c.encoded, decoded));
    EXPECT_EQ(decoded, c.label);
  }
}

TEST(PunycodeTest, RejectsMalformedInput) {
  const std::string_view cases[] = {
      "ab-c!",           // not a digit
      "-abc",            // a leading delimiter leaves digits that are not digits
      "99999999999999",  // overflow
      "a\xC3\xA9-b",     // non-ASCII basic code point
      "kva9",            // ends inside a number
  };
  for (const std::string_view input : cases) {
    SCOPED_TRACE(input);
    std::u32string decoded;
    EXPECT_FALSE(url::punycode::Decode(input, decoded));
  }
}

}  // namespace
