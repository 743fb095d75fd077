/*
 * Builds and checks the alternate error-page address and the navigation address predicates. Each
 * expected error address is the base with url, sourceid and error parameters added to its query,
 * and the failed address is escaped into url. The escaping test sets the byte rules and the length
 * bound, and the last test the address comparisons.
 */
#include "host/error_page_url.h"

#include <gtest/gtest.h>

#include <string>

#include "host/navigation_url.h"

namespace {

TEST(ErrorPageUrlTest, TheFailedAddressAndTheErrorGoIntoTheBaseQuery) {
  const GURL base("http://errors.example/page?lang=en");
  struct Case {
    const char* name;
    const char* failed;
    int status;
    const char* expected;  // empty: no alternate page
  };
  // After parsing, the space is already %20, and it is escaped again to %2520. Only 404 fills
  // error. The '?' of a dropped query survives as %3F. An https failure gives an empty address.
  const Case cases[] = {
      {"404", "http://a.test/x y", 404,
       "http://errors.example/page?lang=en&url=http%3A%2F%2Fa%2Etest%2Fx%2520y&sourceid=tessel"
       "&error=http404"},
      {"other status", "http://a.test/", 500,
       "http://errors.example/page?lang=en&url=http%3A%2F%2Fa%2Etest%2F&sourceid=tessel&error="},
      {"credentials, query and fragment dropped", "http://u:p@a.test/p?q=1#f", 404,
       "http://errors.example/page?lang=en&url=http%3A%2F%2Fa%2Etest%2Fp%3F&sourceid=tessel"
       "&error=http404"},
      {"https keeps the control's page", "https://a.test/", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // possibly_invalid_spec lets an empty result compare equal to an empty expected string.
    EXPECT_EQ(BuildErrorPageUrl(GURL(c.failed), c.status, base).possibly_invalid_spec(),
              c.expected);
  }
  // Without a base nothing is built, even for a 404.
  EXPECT_TRUE(BuildErrorPageUrl(GURL("http://a.test/"), 404, GURL()).is_empty()) << "no base set";
}

TEST(ErrorPageUrlTest, EscapingIsBytewiseAndBounded) {
  EXPECT_EQ(EscapeErrorPageQueryText("a b\xC3\xA9&9"), "a+b%C3%A9%269");
  // A piece that would pass the bound is left out whole.
  const std::string escaped = EscapeErrorPageQueryText(std::string(kMaxEscapedErrorUrl, '/'));
  // Each '/' grows to three characters and only whole escapes fit, so the length is the bound
  // rounded down to a multiple of three.
  EXPECT_EQ(escaped.size(), kMaxEscapedErrorUrl / 3 * 3);
  // Plain letters stay one character each, so the text is cut exactly at the bound.
  EXPECT_EQ(EscapeErrorPageQueryText(std::string(kMaxEscapedErrorUrl + 5, 'x')).size(),
            kMaxEscapedErrorUrl);
}

TEST(NavigationUrlTest, AddressTests) {
  EXPECT_TRUE(IsSameNavigationUrl("http://a/", "http://a"));
  EXPECT_TRUE(IsSameNavigationUrl("http://a/b/", "http://a/b/"));
  // A bare host and a single trailing slash match; a second slash or a change of case in the path
  // does not.
  EXPECT_FALSE(IsSameNavigationUrl("http://a//", "http://a"));
  EXPECT_FALSE(IsSameNavigationUrl("http://a/B", "http://a/b"));
  EXPECT_TRUE(IsScriptUrl("JavaScript:void(0)"));
  EXPECT_TRUE(IsScriptUrl("vbscript:x"));
  EXPECT_FALSE(IsScriptUrl("javascript"));
  // about:blank is matched in any case but not with a fragment. IsReplacedAboutUrl accepts the
  // fragment form and other about addresses, but refuses bare blank.
  EXPECT_TRUE(IsAboutBlank("ABOUT:BLANK"));
  EXPECT_FALSE(IsAboutBlank("about:blank#x"));
  EXPECT_TRUE(IsReplacedAboutUrl("about:config"));
  EXPECT_TRUE(IsReplacedAboutUrl("About:blank#x"));
  EXPECT_FALSE(IsReplacedAboutUrl("About:Blank"));
}

}  // namespace
