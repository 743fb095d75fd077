// GURL's behaviour as its callers use it: canonical text, validity, components, resolution,
// replacements and the questions the views ask (scheme, host, origin).
#include "url/gurl.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct CanonCase {
  std::string_view input;
  std::string_view spec;  // empty: invalid
};

// Each row: the input and its canonical form.
constexpr CanonCase kCanonCases[] = {
    // Scheme and host are lower-cased, default ports dropped, an empty path becomes "/".
    {"HTTP://Example.COM", "http://example.com/"},
    {"https://example.com:443/x", "https://example.com/x"},
    {"http://example.com:0080/", "http://example.com/"},
    {"http://example.com:8080/", "http://example.com:8080/"},
    {"ws://h:80/", "ws://h/"},
    {"wss://h:443/", "wss://h/"},
    {"ftp://h:21/", "ftp://h/"},
    {"gopher://h:70/x", "gopher://h/x"},
    {"  \t http://a/b \n ", "http://a/b"},
    {"ht\ntp://a/\tb", "http://a/b"},
    // Slashes and backslashes in special URLs; dot segments.
    {"http:\\\\a\\b\\..\\c", "http://a/c"},
    {"http:////a/b", "http://a/b"},
    {"http://a/b/./c/../../d", "http://a/d"},
    {"http://a/b/%2e%2E/c", "http://a/c"},
    {"http://a/..", "http://a/"},
    // Percent-encoding of each component.
    {"http://a/p a\"<>`{}^?q a'\"#f a`<",
     "http://a/p%20a%22%3C%3E%60%7B%7D%5E?q%20a%27%22#f%20a%60%3C"},
    {"foo://a/p?q'", "foo://a/p?q'"},
    {"http://us er:p@ss@h/", "http://us%20er:p%40ss@h/"},
    {"http://:@h/", "http://h/"},
    {"http://u:@h/", "http://u@h/"},
    {"http://h/\xC3\xA9", "http://h/%C3%A9"},
    {"http://h/\xFF", "http://h/%EF%BF%BD"},
    // IPv4 in its number forms, IPv6 with compression.
    {"http://0x7f.1/", "http://127.0.0.1/"},
    {"http://2130706433/", "http://127.0.0.1/"},
    {"http://0177.0.0.1/", "http://127.0.0.1/"},
    {"http://1.2.3.4./", "http://1.2.3.4/"},
    {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
    {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
    {"http://[::ffff:1.2.3.4]/", "http://[::ffff:102:304]/"},
    // Domains through IDNA; ASCII ones only lower-cased.
    {"http://B\xC3\xBC"
     "cher.de/",
     "http://xn--bcher-kva.de/"},
    {"http://\xE2\x98\x83.net/", "http://xn--n3h.net/"},
    {"http://EXAMPLE.%43om/", "http://example.com/"},
    {"https://xn--/", "https://xn--/"},
    // File URLs: drive letters, localhost, hosts.
    {"file:c:\\foo\\bar", "file:///c:/foo/bar"},
    {"file://C|/x", "file:///C:/x"},
    {"file://localhost/x", "file:///x"},
    {"file://Server/share", "file://server/share"},
    {"file:///C:/..", "file:///C:/"},
    // Other schemes: opaque paths, opaque hosts, "/." before a path that looks like a host.
    {"mailto:Someone@Example.com", "mailto:Someone@Example.com"},
    {"data:text/plain,a b ?x", "data:text/plain,a b%20?x"},
    {"foo://HOST:99/p", "foo://HOST:99/p"},
    {"foo:/.//x", "foo:/.//x"},
    {"foo:///x", "foo:///x"},
    {"javascript:alert(1)", "javascript:alert(1)"},
    // Failures.
    {"", ""},
    {"no scheme", ""},
    {"http://", ""},
    {"http://a:99999/", ""},
    {"http://a:8x/", ""},
    {"http://u@/", ""},
    {"http://a b/", ""},
    {"http://[::1/", ""},
    {"http://[1:2:3:4:5:6:7:8:9]/", ""},
    {"http://1.2.3.4.5/", ""},
    {"http://256.0.0.1/", ""},
    {"http://a%25b/", ""},
    {"http://\xEF\xBF\xBD/", ""},
    {"http://ab\xE2\x80\x8D"
     "c/",
     ""},
    {"foo://a b/", ""},
    {"file://:80/", ""},  // a file URL with no host has no port
    {"file://:/", ""},
};

TEST(GurlTest, CanonicalisesAndRejects) {
  for (const CanonCase& c : kCanonCases) {
    SCOPED_TRACE(c.input);
    const GURL url(c.input);
    EXPECT_EQ(url.is_valid(), !c.spec.empty());
    if (!c.spec.empty()) {
      EXPECT_EQ(url.spec(), c.spec);
      // The canonical form is a fixed point.
      const GURL again(url.spec());
      EXPECT_TRUE(again.is_valid());
      EXPECT_EQ(again.spec(), url.spec());
    }
  }
}

TEST(GurlTest, InvalidInputKeepsItsRawText) {
  const GURL invalid("http://a b/\xFF");
  EXPECT_FALSE(invalid.is_valid());
  EXPECT_FALSE(invalid.is_empty());
  EXPECT_EQ(invalid.spec(), "http://a b/\xFF");
  EXPECT_EQ(invalid.possibly_invalid_spec(), "http://a b/\xFF");
  EXPECT_EQ(invalid.host(), "");
  EXPECT_EQ(invalid.scheme(), "");
  EXPECT_FALSE(invalid.SchemeIsHTTPOrHTTPS());

  const GURL empty;
  EXPECT_FALSE(empty.is_valid());
  EXPECT_TRUE(empty.is_empty());
  EXPECT_EQ(empty.spec(), "");
  EXPECT_EQ(empty, GURL(""));
}

TEST(GurlTest, Utf16Input) {
  EXPECT_EQ(GURL(u"http://a/\u00E9?\u20AC#\U0001F600").spec(),
            "http://a/%C3%A9?%E2%82%AC#%F0%9F%98%80");
  EXPECT_EQ(GURL(u"http://m\u00FCnchen.de/").spec(), "http://xn--mnchen-3ya.de/");
  // A lone surrogate counts as U+FFFD.
  EXPECT_EQ(GURL(std::u16string_view(u"http://a/\xD800x", 11)).spec(), "http://a/%EF%BF%BDx");
  const GURL invalid(u"http://a b/\u00E9");
  EXPECT_FALSE(invalid.is_valid());
  EXPECT_EQ(invalid.spec(), "http://a b/\xC3\xA9");
}

TEST(GurlTest, Components) {
  const GURL url("https://user:pa%20ss@Host.Example:8443/a/b.html?q=1&r#frag");
  ASSERT_TRUE(url.is_valid());
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_EQ(url.username(), "user");
  EXPECT_EQ(url.password(), "pa%20ss");
  EXPECT_EQ(url.host(), "host.example");
  EXPECT_EQ(url.port(), "8443");
  EXPECT_EQ(url.path(), "/a/b.html");
  EXPECT_EQ(url.query(), "q=1&r");
  EXPECT_EQ(url.ref(), "frag");
  EXPECT_EQ(url.IntPort(), 8443);
  EXPECT_EQ(url.EffectiveIntPort(), 8443);
  EXPECT_EQ(url.PathForRequest(), "/a/b.html?q=1&r");
  EXPECT_TRUE(url.has_username() && url.has_password() && url.has_port() && url.has_query() &&
              url.has_ref());

  const GURL plain("http://h/");
  EXPECT_EQ(plain.IntPort(), -1);
  EXPECT_EQ(plain.EffectiveIntPort(), 80);
  EXPECT_FALSE(plain.has_query() || plain.has_ref() || plain.has_username() || plain.has_port());
  EXPECT_EQ(GURL("file:///x").EffectiveIntPort(), -1);

  // An empty query and fragment are present but empty.
  const GURL empty_parts("http://h/p?#");
  EXPECT_TRUE(empty_parts.has_query());
  EXPECT_TRUE(empty_parts.has_ref());
  EXPECT_EQ(empty_parts.query(), "");

  const GURL v6("http://[2001:DB8::1]:81/");
  EXPECT_EQ(v6.host(), "[2001:db8::1]");
  EXPECT_EQ(v6.HostNoBrackets(), "2001:db8::1");
  EXPECT_TRUE(v6.HostIsIPAddress());
  EXPECT_TRUE(GURL("http://10.1.2.3/").HostIsIPAddress());
  EXPECT_FALSE(GURL("http://example.com/").HostIsIPAddress());

  const GURL opaque("mailto:a@b.c?subject=x");
  EXPECT_EQ(opaque.path(), "a@b.c");
  EXPECT_EQ(opaque.query(), "subject=x");
  EXPECT_FALSE(opaque.has_host());
  EXPECT_FALSE(opaque.IsStandard());
}

struct ResolveCase {
  std::string_view base;
  std::string_view relative;
  std::string_view spec;  // empty: invalid
};

constexpr ResolveCase kResolveCases[] = {
    // The examples of RFC 3986 section 5.4.
    {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
    {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
    {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
    {"http://a/b/c/d;p?q", "/g", "http://a/g"},
    {"http://a/b/c/d;p?q", "//g", "http://g/"},
    {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
    {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
    {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
    {"http://a/b/c/d;p?q", "../..", "http://a/"},
    {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
    {"http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y"},
    {"http://a/b/c/d;p?q", "http:g", "http://a/b/c/g"},
    // Absolute references ignore the base; special schemes of another kind need no slashes.
    {"http://a/b", "https:x", "https://x/"},
    {"http://a/b", "mailto:x", "mailto:x"},
    {"http://a/b", "\\\\other\\p", "http://other/p"},
    // File bases keep their drive letter.
    {"file:///C:/dir/file", "../../x", "file:///C:/x"},
    {"file:///C:/dir/file", "/y", "file:///C:/y"},
    {"file://host/dir/f", "g", "file://host/dir/g"},
    // Opaque bases take only fragments.
    {"mailto:a@b", "#x", "mailto:a@b#x"},
    {"mailto:a@b", "x", ""},
    // The relative reference must itself be valid.
    {"http://a/b", "http://[x/", ""},
};

TEST(GurlTest, Resolve) {
  for (const ResolveCase& c : kResolveCases) {
    SCOPED_TRACE(std::string(c.base) + " + " + std::string(c.relative));
    const GURL base(c.base);
    ASSERT_TRUE(base.is_valid());
    const GURL url = base.Resolve(c.relative);
    EXPECT_EQ(url.is_valid(), !c.spec.empty());
    EXPECT_EQ(url.spec(), c.spec.empty() ? c.relative : c.spec);
    EXPECT_EQ(base.Resolve(std::u16string(c.relative.begin(), c.relative.end())), url);
  }
  // An invalid base resolves nothing; the result keeps the reference's text.
  const GURL unresolved = GURL("not a url").Resolve("/x");
  EXPECT_FALSE(unresolved.is_valid());
  EXPECT_EQ(unresolved.spec(), "/x");
}

TEST(GurlTest, ReplaceComponents) {
  const GURL url("http://user:pw@host:81/p?q#r");
  GURL::Replacements strip;
  strip.ClearUsername().ClearPassword().ClearQuery().ClearRef();
  EXPECT_EQ(url.ReplaceComponents(strip).spec(), "http://host:81/p");

  GURL::Replacements query;
  query.SetQueryStr("a=1&url=x#y");
  EXPECT_EQ(url.ReplaceComponents(query).spec(), "http://user:pw@host:81/p?a=1&url=x%23y#r");

  GURL::Replacements several;
  several.SetSchemeStr("https").SetHostStr("Other.Example").ClearPort().SetPathStr("a b?c");
  EXPECT_EQ(url.ReplaceComponents(several).spec(), "https://user:pw@other.example/a%20b%3Fc?q#r");

  GURL::Replacements user;
  user.SetUsernameStr("n@me:x").SetPasswordStr("p/w");
  EXPECT_EQ(GURL("http://h/").ReplaceComponents(user).spec(), "http://n%40me%3Ax:p%2Fw@h/");

  GURL::Replacements bad_host;
  bad_host.SetHostStr("a b");
  EXPECT_FALSE(url.ReplaceComponents(bad_host).is_valid());
  EXPECT_FALSE(GURL().ReplaceComponents(strip).is_valid());

  GURL::Replacements path;
  path.SetPathStr("//x");
  EXPECT_EQ(GURL("foo:/a").ReplaceComponents(path).spec(), "foo:/.//x");

  EXPECT_EQ(url.GetWithoutCredentials().spec(), "http://host:81/p?q#r");
  EXPECT_EQ(url.GetWithoutRef().spec(), "http://user:pw@host:81/p?q");
  EXPECT_EQ(url.GetAsReferrer().spec(), "http://host:81/p?q");
  EXPECT_EQ(url.GetWithEmptyPath().spec(), "http://user:pw@host:81/");
  EXPECT_FALSE(GURL("mailto:x").GetWithEmptyPath().is_valid());
}

// A replaced scheme, host or port goes into the URL as that component or not at all: a delimiter
// inside it must not re-split the URL into other components.
TEST(GurlTest, ReplacedComponentsCannotResplitTheUrl) {
  using Part = GURL::Replacements::Part;
  const GURL url("https://site.example/p?q#r");
  const struct {
    const char* name;
    Part part;
    std::string_view value;
    std::string_view spec;  // empty: refused (invalid result)
  } cases[] = {
      {"host with /", Part::kHost, "evil.example/x", ""},
      {"host with ?", Part::kHost, "evil.example?x", ""},
      {"host with #", Part::kHost, "evil.example#x", ""},
      {"host with @", Part::kHost, "user@evil.example", ""},
      {"host with \\", Part::kHost, "evil.example\\x", ""},
      {"host with :", Part::kHost, "evil.example:99", ""},
      {"host bracket then colon", Part::kHost, "[::1]:99", ""},
      {"IPv6 host", Part::kHost, "[::1]", "https://[::1]/p?q#r"},
      {"plain host", Part::kHost, "Other.Example", "https://other.example/p?q#r"},
      {"port with /", Part::kPort, "81/x", ""},
      {"port with ?", Part::kPort, "81?x", ""},
      {"port with #", Part::kPort, "81#x", ""},
      {"port with @", Part::kPort, "81@evil.example", ""},
      {"port digits", Part::kPort, "8443", "https://site.example:8443/p?q#r"},
      {"port default", Part::kPort, "443", "https://site.example/p?q#r"},
      {"scheme with :", Part::kScheme, "http://evil.example/", ""},
      {"scheme with /", Part::kScheme, "ht/tp", ""},
      {"scheme empty", Part::kScheme, "", ""},
      {"scheme http", Part::kScheme, "http", "http://site.example/p?q#r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GURL::Replacements r;
    switch (c.part) {
      case Part::kHost:
        r.SetHostStr(c.value);
        break;
      case Part::kPort:
        r.SetPortStr(c.value);
        break;
      default:
        r.SetSchemeStr(c.value);
        break;
    }
    const GURL replaced = url.ReplaceComponents(r);
    EXPECT_EQ(replaced.is_valid(), !c.spec.empty());
    if (!c.spec.empty()) {
      EXPECT_EQ(replaced.spec(), c.spec);
    }
  }
}

TEST(GurlTest, Origin) {
  const struct {
    std::string_view url;
    std::string_view origin;  // empty: opaque
  } cases[] = {
      {"https://u:p@Example.com:443/a?b#c", "https://example.com/"},
      {"http://example.com:8080/a", "http://example.com:8080/"},
      {"ftp://h/x", "ftp://h/"},
      {"gopher://h:71/x", "gopher://h:71/"},
      {"blob:https://a.example:444/uuid", "https://a.example:444/"},
      {"blob:ftp://a/uuid", ""},
      {"file:///x", ""},
      {"data:text/plain,x", ""},
      {"not a url", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const GURL origin = GURL(c.url).GetOrigin();
    EXPECT_EQ(origin.is_valid(), !c.origin.empty());
    if (!c.origin.empty()) {
      EXPECT_EQ(origin.spec(), c.origin);
    }
  }
}

TEST(GurlTest, SchemeQuestions) {
  const struct {
    std::string_view url;
    bool http_or_https;
    bool ws_or_wss;
    bool file;
    bool cryptographic;
    bool standard;
  } cases[] = {
      {"http://a/", true, false, false, false, true},
      {"HTTPS://a/", true, false, false, true, true},
      {"ws://a/", false, true, false, false, true},
      {"wss://a/", false, true, false, true, true},
      {"file:///a", false, false, true, false, true},
      {"gopher://a/", false, false, false, false, true},
      {"about:blank", false, false, false, false, false},
      {"https://a b/", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const GURL url(c.url);
    EXPECT_EQ(url.SchemeIsHTTPOrHTTPS(), c.http_or_https);
    EXPECT_EQ(url.SchemeIsWSOrWSS(), c.ws_or_wss);
    EXPECT_EQ(url.SchemeIsFile(), c.file);
    EXPECT_EQ(url.SchemeIsCryptographic(), c.cryptographic);
    EXPECT_EQ(url.IsStandard(), c.standard);
  }
  EXPECT_TRUE(GURL("About:Blank").SchemeIs("about"));
  EXPECT_FALSE(GURL("about:blank").SchemeIs("About"));
}

TEST(GurlTest, DomainIs) {
  const struct {
    std::string_view url;
    std::string_view domain;
    bool expected;
  } cases[] = {
      {"http://www.google.com/", "google.com", true},
      {"http://google.com/", "google.com", true},
      {"http://www.google.com./", "google.com", true},
      {"http://www.iamnotgoogle.com/", "google.com", false},
      {"http://google.com/", "www.google.com", false},
      {"http://www.google.com/", ".google.com", true},
      {"http://google.com/", "", false},
      {"about:blank", "blank", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " in " + std::string(c.domain));
    EXPECT_EQ(GURL(c.url).DomainIs(c.domain), c.expected);
  }
}

TEST(GurlTest, GopherIsSpecialForGurlOnly) {
  const GURL gurl("gopher://h:70/x");
  EXPECT_EQ(gurl.spec(), "gopher://h/x");
  EXPECT_EQ(gurl.EffectiveIntPort(), 70);
  const GURL standard("gopher://h:70/x", url::SchemeSet::kUrlStandard);
  EXPECT_EQ(standard.spec(), "gopher://h:70/x");
  EXPECT_FALSE(standard.IsStandard());
  // A base keeps its scheme set for what resolves against it.
  EXPECT_EQ(standard.Resolve("z").spec(), "gopher://h:70/z");
  EXPECT_EQ(GURL("gopher:/a", url::SchemeSet::kUrlStandard).spec(), "gopher:/a");
  EXPECT_EQ(GURL("gopher:/a").spec(), "gopher://a/");
}

TEST(GurlTest, EqualityAndOrderFollowTheSpec) {
  EXPECT_EQ(GURL("HTTP://A/"), GURL("http://a/"));
  EXPECT_NE(GURL("http://a/"), GURL("http://a/#"));
  EXPECT_LT(GURL("http://a/"), GURL("http://b/"));
  EXPECT_GT(GURL("https://a/"), GURL("http://z/"));
  // Copies are independent values.
  GURL a("http://a/x");
  const GURL b = a;
  a = GURL("http://c/");
  EXPECT_EQ(b.spec(), "http://a/x");
  EXPECT_EQ(b.path(), "/x");
}

}  // namespace
