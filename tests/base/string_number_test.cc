/*
 * Checks ParseLeadingInt. It skips leading whitespace, takes one optional sign and reads decimal
 * digits up to the first non-digit. It returns 0 when no digit follows, and clamps values out of
 * int range to INT_MAX or INT_MIN.
 */
#include "base/string_number.h"

#include <gtest/gtest.h>

#include <climits>

namespace base {
namespace {

TEST(StringNumberTest, ParsesTheLeadingDecimalNumber) {
  struct Case {
    const char* text;
    int value;
  };
  // "0x10" gives 0 because reading stops at 'x'. A space between sign and digits also gives 0. A
  // long run of leading zeros does not count toward overflow.
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"1234", 1234},
      {"  \t42", 42},
      {"-17", -17},
      {"+8", 8},
      {"12abc", 12},
      {"3.9", 3},
      {"1234.1", 1234},
      {"- 5", 0},
      {"0x10", 0},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"99999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"00000000000000000000000012", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseLeadingInt(c.text), c.value);
  }
}

}  // namespace
}  // namespace base
