/*
 * Tests CookieJar and its helpers with table-driven cases on domain, path, expiry, Secure,
 * HttpOnly, replacement by name and malformed input. Each JarCase replays its Set lines in order
 * on an empty jar and checks the SetResult of each. It then checks the cookie string each Get sees
 * at a given time and access kind. Separate tests cover how AllCookies drops expired cookies, the
 * date parser behind Expires, and the default-path and path-match functions.
 */
#include "tools/browser_sim/cookie_jar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/browser_sim/cookie_date.h"

namespace {

using browser_sim::CookieJar;
using browser_sim::ParseCookieDate;
using Access = CookieJar::Access;
using SetResult = CookieJar::SetResult;

// Network access may set and read HttpOnly cookies. Script access can neither set, replace nor
// read them, as the HttpOnly cases show.
constexpr Access kNet = Access::kNetwork;
constexpr Access kScript = Access::kScript;
// The default time of every Set; the expiry cases read the jar at offsets from it.
constexpr std::int64_t kNow = 1700000000;  // 2023-11-14 22:13:20 UTC

// One SetCookie call and its expected result. Most rows keep the defaults (a network set at kNow
// that is stored) and give only the URL and cookie line.
struct Set {
  const char* url;
  const char* line;
  Access access = kNet;
  std::int64_t at = kNow;
  SetResult result = SetResult::kStored;
};

// One GetCookies call. cookies is the exact expected string: name=value pairs joined by "; " in
// the jar's order, or empty when nothing matches.
struct Get {
  const char* url;
  Access access;
  std::int64_t at;
  const char* cookies;
};

// A named scenario. All sets run before any get, so a later set can replace or delete an earlier
// cookie before anything is read.
struct JarCase {
  const char* name;
  std::vector<Set> sets;
  std::vector<Get> gets;
};

// Built once on first call and returned by reference. In the ordering case, longer paths come
// first ("/a/b", then "/a", then "/"), and equal paths keep creation order, so root precedes
// root2. Max-Age=60 set at kNow is still present at kNow+59 and gone at kNow+60. A replaced cookie
// keeps its place, giving "a=3; b=2".
const std::vector<JarCase>& JarCases() {
  static const std::vector<JarCase> cases = {
      // Domain matching.
      {"a host-only cookie goes to its host only",
       {{"http://example.com/", "a=1"}},
       {{"http://example.com/", kNet, kNow, "a=1"},
        {"http://www.example.com/", kNet, kNow, ""},
        {"http://other.com/", kNet, kNow, ""}}},
      {"a Domain cookie goes to the domain and its subdomains",
       {{"http://www.example.com/", "a=1; Domain=example.com"}},
       {{"http://example.com/", kNet, kNow, "a=1"},
        {"http://deep.www.example.com/", kNet, kNow, "a=1"},
        {"http://badexample.com/", kNet, kNow, ""}}},
      {"a leading dot and upper case in Domain are ignored",
       {{"http://www.example.com/", "a=1; Domain=.EXAMPLE.com"}},
       {{"http://sub.example.com/", kNet, kNow, "a=1"}}},
      {"a Domain the host does not belong to is refused",
       {{"http://www.example.com/", "a=1; Domain=other.com", kNet, kNow, SetResult::kRejected},
        {"http://www.example.com/", "b=1; Domain=sub.www.example.com", kNet, kNow,
         SetResult::kRejected}},
       {{"http://other.com/", kNet, kNow, ""}, {"http://www.example.com/", kNet, kNow, ""}}},
      {"an IP address host matches only itself",
       {{"http://127.0.0.1:8080/", "a=1"},
        {"http://127.0.0.1/", "b=1; Domain=0.0.1", kNet, kNow, SetResult::kRejected}},
       {{"http://127.0.0.1:9090/x", kNet, kNow, "a=1"}}},
      // Path matching.
      {"the default path is the URL's directory",
       {{"http://h.com/dir/page.html", "a=1"}},
       {{"http://h.com/dir/other", kNet, kNow, "a=1"},
        {"http://h.com/dir", kNet, kNow, "a=1"},
        {"http://h.com/dirt", kNet, kNow, ""},
        {"http://h.com/", kNet, kNow, ""}}},
      {"a Path attribute covers the paths below it, on segment boundaries",
       {{"http://h.com/", "a=1; Path=/docs"}},
       {{"http://h.com/docs", kNet, kNow, "a=1"},
        {"http://h.com/docs/x/y", kNet, kNow, "a=1"},
        {"http://h.com/docsearch", kNet, kNow, ""}}},
      {"a Path that does not start with a slash takes the default path",
       {{"http://h.com/a/b", "a=1; Path=docs"}},
       {{"http://h.com/a/x", kNet, kNow, "a=1"}, {"http://h.com/docs", kNet, kNow, ""}}},
      {"longer paths come first, then older cookies",
       {{"http://h.com/", "root=1; Path=/"},
        {"http://h.com/", "deep=1; Path=/a/b"},
        {"http://h.com/", "mid=1; Path=/a"},
        {"http://h.com/", "root2=1; Path=/"}},
       {{"http://h.com/a/b/c", kNet, kNow, "deep=1; mid=1; root=1; root2=1"}}},
      // Expiry.
      {"Max-Age ends a cookie after that many seconds",
       {{"http://h.com/", "a=1; Max-Age=60"}},
       {{"http://h.com/", kNet, kNow + 59, "a=1"}, {"http://h.com/", kNet, kNow + 60, ""}}},
      {"Expires in the future keeps it until then",
       {{"http://h.com/", "a=1; Expires=Wed, 15 Nov 2023 00:00:00 GMT"}},
       {{"http://h.com/", kNet, 1700006399, "a=1"}, {"http://h.com/", kNet, 1700006400, ""}}},
      {"Max-Age wins over Expires, whatever their order",
       {{"http://h.com/", "a=1; Max-Age=10; Expires=Wed, 15 Nov 2023 00:00:00 GMT"}},
       {{"http://h.com/", kNet, kNow + 11, ""}}},
      {"an Expires date that does not read leaves a session cookie",
       {{"http://h.com/", "a=1; Expires=yesterday"}},
       {{"http://h.com/", kNet, kNow + 100000000, "a=1"}}},
      {"a date in the past deletes the earlier cookie",
       {{"http://h.com/", "a=1"},
        {"http://h.com/", "b=2"},
        {"http://h.com/", "a=gone; Expires=Thu, 01 Jan 1970 00:00:00 GMT", kNet, kNow,
         SetResult::kDeleted}},
       {{"http://h.com/", kNet, kNow, "b=2"}}},
      {"Max-Age zero or negative deletes",
       {{"http://h.com/", "a=1"},
        {"http://h.com/", "b=1"},
        {"http://h.com/", "a=1; Max-Age=0", kNet, kNow, SetResult::kDeleted},
        {"http://h.com/", "b=1; Max-Age=-5", kNet, kNow, SetResult::kDeleted}},
       {{"http://h.com/", kNet, kNow, ""}}},
      // Secure.
      {"a Secure cookie goes over https only",
       {{"https://h.com/", "a=1; Secure"}, {"https://h.com/", "b=2"}},
       {{"https://h.com/", kNet, kNow, "a=1; b=2"}, {"http://h.com/", kNet, kNow, "b=2"}}},
      {"plain http cannot set a Secure cookie",
       {{"http://h.com/", "a=1; Secure", kNet, kNow, SetResult::kRejected}},
       {{"https://h.com/", kNet, kNow, ""}}},
      // HttpOnly.
      {"script reads do not see HttpOnly cookies; the network does",
       {{"http://h.com/", "session=s; HttpOnly"}, {"http://h.com/", "theme=dark"}},
       {{"http://h.com/", kScript, kNow, "theme=dark"},
        {"http://h.com/", kNet, kNow, "session=s; theme=dark"}}},
      {"script cannot set an HttpOnly cookie",
       {{"http://h.com/", "a=1; HttpOnly", kScript, kNow, SetResult::kRejected}},
       {{"http://h.com/", kNet, kNow, ""}}},
      {"script cannot replace an HttpOnly cookie",
       {{"http://h.com/", "a=1; HttpOnly"},
        {"http://h.com/", "a=evil", kScript, kNow, SetResult::kRejected}},
       {{"http://h.com/", kNet, kNow, "a=1"}}},
      {"script sets and reads plain cookies",
       {{"http://h.com/", "a=1", kScript}},
       {{"http://h.com/", kScript, kNow, "a=1"}, {"http://h.com/", kNet, kNow, "a=1"}}},
      // Replacement by name.
      {"the same name, domain and path replaces the value and keeps the place",
       {{"http://h.com/", "a=1"}, {"http://h.com/", "b=2"}, {"http://h.com/", "a=3"}},
       {{"http://h.com/", kNet, kNow, "a=3; b=2"}}},
      {"the same name with another path is another cookie",
       {{"http://h.com/", "a=1; Path=/"}, {"http://h.com/", "a=2; Path=/x"}},
       {{"http://h.com/x", kNet, kNow, "a=2; a=1"}}},
      {"a Domain cookie replaces a host-only one of the same name, domain and path",
       {{"http://h.com/", "a=1"}, {"http://h.com/", "a=2; Domain=h.com"}},
       {{"http://h.com/", kNet, kNow, "a=2"}}},
      // Malformed lines and URLs without cookies.
      {"lines without a name or without '=' are refused",
       {{"http://h.com/", "novalue", kNet, kNow, SetResult::kRejected},
        {"http://h.com/", "=v", kNet, kNow, SetResult::kRejected},
        {"http://h.com/", "", kNet, kNow, SetResult::kRejected}},
       {{"http://h.com/", kNet, kNow, ""}}},
      {"white space around name and value is trimmed; attributes are case-insensitive",
       {{"http://h.com/", "  a  =  b c  ; PATH=/; max-AGE=5; SECURE", kNet, kNow,
         SetResult::kRejected},
        {"https://h.com/", "  a  =  b c  ; PATH=/; max-AGE=5; SECURE"}},
       {{"https://h.com/x", kNet, kNow, "a=b c"}, {"https://h.com/x", kNet, kNow + 5, ""}}},
      {"only http and https have cookies",
       {{"ftp://h.com/", "a=1", kNet, kNow, SetResult::kRejected},
        {"file:///c:/x", "a=1", kNet, kNow, SetResult::kRejected},
        {"not a url", "a=1", kNet, kNow, SetResult::kRejected}},
       {{"ftp://h.com/", kNet, kNow, ""}}},
  };
  return cases;
}

// A new jar per case keeps one scenario's cookies out of the next. The nested SCOPED_TRACE labels
// a failure with the case name plus the line or URL.
TEST(CookieJarTest, FollowsTheBrowserRules) {
  for (const JarCase& c : JarCases()) {
    SCOPED_TRACE(c.name);
    CookieJar jar;
    for (const Set& set : c.sets) {
      SCOPED_TRACE(set.line);
      EXPECT_EQ(jar.SetCookie(GURL(set.url), set.line, set.access, set.at), set.result);
    }
    for (const Get& get : c.gets) {
      SCOPED_TRACE(get.url);
      EXPECT_EQ(jar.GetCookies(GURL(get.url), get.access, get.at), get.cookies);
    }
  }
}

// AllCookies drops cookies that have expired by the given time. a=1 with Max-Age=1 set at kNow is
// gone at kNow+1, leaving only b, which has no expiry.
TEST(CookieJarTest, ExpiredCookiesLeaveTheJar) {
  CookieJar jar;
  ASSERT_EQ(jar.SetCookie(GURL("http://h.com/"), "a=1; Max-Age=1", kNet, kNow), SetResult::kStored);
  ASSERT_EQ(jar.SetCookie(GURL("http://h.com/"), "b=1", kNet, kNow), SetResult::kStored);
  EXPECT_EQ(jar.AllCookies(kNow).size(), 2u);
  ASSERT_EQ(jar.AllCookies(kNow + 1).size(), 1u);
  EXPECT_EQ(jar.AllCookies(kNow + 1)[0].name, "b");
}

// A nullopt expectation means the text must not parse at all, and the jar then treats Expires as
// absent, as the "does not read" case shows. Day checks follow the calendar: 29 Feb is accepted in
// 2000 but not in 2023, and 31 Apr is refused.
TEST(CookieDateTest, ReadsTheFormsServersSend) {
  struct DateCase {
    const char* text;
    std::optional<std::int64_t> seconds;
  };
  const DateCase cases[] = {
      {"Wed, 15 Nov 2023 00:00:00 GMT", 1700006400},
      {"Wednesday, 15-Nov-23 00:00:00 GMT", 1700006400},  // two-digit year 00-69: 20xx
      {"Thu Jan  1 00:00:00 1970", 0},                    // asctime order
      {"15 nov 2023 0:0:0", 1700006400},                  // one-digit time fields
      {"Sat, 01-Jan-99 12:30:45 GMT", 915193845},         // 70-99: 19xx
      {"Tue, 29 Feb 2000 00:00:00 GMT", 951782400},       // a leap day
      {"Wed, 29 Feb 2023 00:00:00 GMT", std::nullopt},    // no such day
      {"Wed, 31 Apr 2023 00:00:00 GMT", std::nullopt},
      {"Wed, 15 Nov 2023 24:00:00 GMT", std::nullopt},  // hour out of range
      {"Wed, 15 Nov 1600 00:00:00 GMT", std::nullopt},  // before 1601
      {"Wed, 15 Nov 00:00:00 GMT", std::nullopt},       // no year
      {"15 2023 00:00:00", std::nullopt},               // no month
      {"", std::nullopt},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseCookieDate(c.text), c.seconds);
  }
}

TEST(CookiePathTest, DefaultPathAndMatching) {
  // The default path drops the last segment, so "/a/b/c" gives "/a/b". A single segment, an empty
  // path and a path without a leading slash all give "/".
  EXPECT_EQ(browser_sim::DefaultCookiePath("/a/b/c"), "/a/b");
  EXPECT_EQ(browser_sim::DefaultCookiePath("/a"), "/");
  EXPECT_EQ(browser_sim::DefaultCookiePath(""), "/");
  EXPECT_EQ(browser_sim::DefaultCookiePath("x"), "/");
  // A cookie path matches a request path that equals it or continues it after a slash. "/a/"
  // already ends in one, so "/a/b" matches, but a cookie path longer than the request path never
  // does.
  EXPECT_TRUE(browser_sim::CookiePathMatches("/", "/anything"));
  EXPECT_TRUE(browser_sim::CookiePathMatches("/a/", "/a/b"));
  EXPECT_FALSE(browser_sim::CookiePathMatches("/a/b", "/a"));
}

}  // namespace
