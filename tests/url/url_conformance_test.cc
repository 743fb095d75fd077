// Runs every vector of the web-platform-tests URL files through the library: urltestdata.json
// (the parser), toascii.json and IdnaTestV2.json (domain to ASCII), with the URL Standard's
// special schemes. A vector may only fail for a known reason (below), and each failure is printed
// with it, as is each file's pass rate. urltestdata.json runs once more with GURL's own scheme
// set, where "gopher" is special.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/url/json_value.h"
#include "url/gurl.h"
#include "url/url_fields.h"
#include "url/url_parser.h"
#include "url/utf.h"

namespace {

using url_test::JsonValue;

// The scheme set of the case being checked.
url::SchemeSet g_schemes = url::SchemeSet::kUrlStandard;

std::optional<JsonValue> LoadVectors(const char* name) {
  const std::string path = std::string(TESSEL_TESTDATA_DIR) + "/" + name;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot read " << path;
    return std::nullopt;
  }
  std::stringstream text;
  text << file.rdbuf();
  auto value = JsonValue::Parse(text.str());
  if (!value) ADD_FAILURE() << path << " is not valid JSON";
  return value;
}

std::string Utf8(const std::u16string& text) { return url::utf::Utf16ToUtf8(text); }

std::string FieldOf(const JsonValue& c, std::string_view key) {
  const JsonValue* v = c.Find(key);
  return v && v->is_string() ? Utf8(v->string()) : std::string();
}

// The application/x-www-form-urlencoded serialization of a query after parsing it as
// URLSearchParams does, which is what the vectors' "searchParams" field holds.
std::string SearchParamsOf(std::string_view query) {
  auto decode = [](std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '+') {
        out.push_back(' ');
      } else if (s[i] == '%' && i + 2 < s.size() &&
                 std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
        out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
        i += 2;
      } else {
        out.push_back(s[i]);
      }
    }
    // Ill-formed UTF-8 becomes U+FFFD, as the decoder does.
    return url::utf::Utf16ToUtf8(url::utf::Utf8ToUtf16(out));
  };
  auto encode = [](std::string_view s, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == ' ') {
        out.push_back('+');
      } else if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
        out.push_back(ch);
      } else {
        out.push_back('%');
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
      }
    }
  };
  std::string out;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    const std::string_view pair = query.substr(start, amp - start);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      if (!out.empty()) out.push_back('&');
      encode(decode(pair.substr(0, eq)), out);
      out.push_back('=');
      if (eq != std::string_view::npos) encode(decode(pair.substr(eq + 1)), out);
    }
    start = amp + 1;
  }
  return out;
}

// Empty when the case passes, else what differs.
std::string CheckUrlCase(const JsonValue& c) {
  const JsonValue* input = c.Find("input");
  const JsonValue* base = c.Find("base");
  const JsonValue* failure = c.Find("failure");
  const bool expect_failure = failure && failure->boolean();
  GURL url;
  if (base && base->is_string()) {
    const GURL base_url(base->string(), g_schemes);
    if (!base_url.is_valid()) {
      return expect_failure ? std::string() : "the base does not parse";
    }
    url = base_url.Resolve(input->string());
  } else {
    url = GURL(input->string(), g_schemes);
  }
  if (expect_failure) return url.is_valid() ? "parsed as " + url.spec() : std::string();
  if (!url.is_valid()) return "failed to parse";

  const url::UrlFields f = url::GetUrlFields(url);
  const std::pair<const char*, const std::string*> fields[] = {
      {"href", &f.href},         {"protocol", &f.protocol}, {"username", &f.username},
      {"password", &f.password}, {"host", &f.host},         {"hostname", &f.hostname},
      {"port", &f.port},         {"pathname", &f.pathname}, {"search", &f.search},
      {"hash", &f.hash},         {"origin", &f.origin},
  };
  std::string diff;
  for (const auto& [name, actual] : fields) {
    if (!c.Find(name)) continue;  // origin is left out of some cases
    const std::string expected = FieldOf(c, name);
    if (*actual != expected) {
      diff += std::string(name) + ": got \"" + *actual + "\", want \"" + expected + "\"; ";
    }
  }
  if (c.Find("searchParams")) {
    const std::string actual = SearchParamsOf(url.query_piece());
    const std::string expected = FieldOf(c, "searchParams");
    if (actual != expected) {
      diff += "searchParams: got \"" + actual + "\", want \"" + expected + "\"; ";
    }
  }
  return diff;
}

// The host vectors: https://<input>/x must fail, or give host <output>.
std::string CheckHostCase(const JsonValue& c) {
  const std::u16string input = c.Find("input")->string();
  const JsonValue* output = c.Find("output");
  const GURL url(u"https://" + input + u"/x", g_schemes);
  if (output && output->is_null()) {
    return url.is_valid() ? "parsed as " + url.spec() : std::string();
  }
  if (!url.is_valid()) return "failed to parse";
  const std::string expected = Utf8(output ? output->string() : input);
  const url::UrlFields f = url::GetUrlFields(url);
  std::string diff;
  if (f.host != expected) diff += "host: got \"" + f.host + "\"; ";
  if (f.hostname != expected) diff += "hostname: got \"" + f.hostname + "\"; ";
  if (f.pathname != "/x") diff += "pathname: got \"" + f.pathname + "\"; ";
  if (f.href != "https://" + expected + "/x") diff += "href: got \"" + f.href + "\"; ";
  return diff;
}

// Vectors that fail for a stated reason: the reason's code points appear in the input.
struct KnownReason {
  char32_t first;
  char32_t last;
  const char* reason;
};

// The tables come from Debian's Unicode 15.0 data; the vectors follow UTS #46 17.0. These are
// the characters whose IDNA status changed in between.
constexpr KnownReason kUnicodeVersionChanges[] = {
    {0x04C0, 0x04C0, "U+04C0: disallowed in 15.0, mapped to U+04CF in 16.0"},
    {0x10A0, 0x10C5, "Georgian capitals U+10A0..U+10C5: disallowed in 15.0, mapped in 16.0"},
    {0x115F, 0x1160, "Hangul fillers: disallowed in 15.0, ignored in 16.0"},
    {0x17B4, 0x17B5, "Khmer inherent vowels: disallowed in 15.0, ignored in 16.0"},
    {0x180E, 0x180E, "U+180E: disallowed in 15.0, ignored in 16.0"},
    {0x1E9E, 0x1E9E, "U+1E9E: mapped to \"ss\" in 15.0, to U+00DF in 15.1"},
    {0x206A, 0x206F, "deprecated format characters: disallowed in 15.0, ignored in 16.0"},
    {0x2132, 0x2132, "U+2132: disallowed in 15.0, mapped to U+214E in 16.0"},
    {0x2183, 0x2183, "U+2183: disallowed in 15.0, mapped to U+2184 in 16.0"},
    {0x3164, 0x3164, "Hangul filler: disallowed in 15.0, ignored in 16.0"},
    {0xFFA0, 0xFFA0, "halfwidth Hangul filler: disallowed in 15.0, ignored in 16.0"},
    {0x1D173, 0x1D17A, "musical format characters: disallowed in 15.0, ignored in 16.0"},
    {0x2F868, 0x2F868, "CJK compatibility ideograph: disallowed in 15.0, mapped in 16.0"},
    {0x2F874, 0x2F874, "CJK compatibility ideograph: disallowed in 15.0, mapped in 16.0"},
    {0x2F91F, 0x2F91F, "CJK compatibility ideograph: disallowed in 15.0, mapped in 16.0"},
    {0x2F95F, 0x2F95F, "CJK compatibility ideograph: disallowed in 15.0, mapped in 16.0"},
    {0x2F9BF, 0x2F9BF, "CJK compatibility ideograph: disallowed in 15.0, mapped in 16.0"},
    {0x323B0, 0x3347F, "CJK Extension J: unassigned in 15.0, valid in 17.0"},
};

bool StartsWithGopher(const JsonValue* text) {
  if (!text || !text->is_string()) return false;
  std::string s = Utf8(text->string()).substr(0, 7);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s == "gopher:";
}

// The reason a vector may fail, or nullptr.
const char* KnownFailureReason(const JsonValue& c) {
  if (g_schemes == url::SchemeSet::kGurl &&
      (StartsWithGopher(c.Find("input")) || StartsWithGopher(c.Find("base")))) {
    return "GURL treats gopher as a special scheme with default port 70";
  }
  const std::u16string& input = c.Find("input")->string();
  for (const char32_t cp : url::utf::Utf8ToUtf32(Utf8(input))) {
    for (const KnownReason& k : kUnicodeVersionChanges) {
      if (cp >= k.first && cp <= k.last) return k.reason;
    }
  }
  return nullptr;
}

using CaseChecker = std::string (*)(const JsonValue&);

// Runs every case of a vector file, prints each failure with its reason and the pass rate, and
// fails on a failure without a known reason.
void RunVectorFile(const char* name, CaseChecker check, bool skip_empty_input,
                   url::SchemeSet schemes = url::SchemeSet::kUrlStandard) {
  g_schemes = schemes;
  const std::optional<JsonValue> vectors = LoadVectors(name);
  ASSERT_TRUE(vectors.has_value());
  int total = 0;
  int passed = 0;
  int skipped = 0;
  for (const JsonValue& c : vectors->array()) {
    if (!c.is_object()) continue;  // comments
    const std::u16string input = c.Find("input")->string();
    if (skip_empty_input && input.empty()) {
      // https:///x cannot show an empty host; the web-platform-tests harness skips it too.
      ++skipped;
      std::printf("%s: skipped: the vector with an empty input\n", name);
      continue;
    }
    ++total;
    const std::string diff = check(c);
    if (diff.empty()) {
      ++passed;
      continue;
    }
    const JsonValue* base = c.Find("base");
    const std::string where =
        std::string(name) + ": input \"" + Utf8(input) + "\"" +
        (base && base->is_string() ? " base \"" + Utf8(base->string()) + "\"" : std::string());
    if (const char* reason = KnownFailureReason(c)) {
      std::printf("%s: known failure (%s): %s\n", where.c_str(), reason, diff.c_str());
    } else {
      ADD_FAILURE() << where << ": " << diff;
    }
  }
  std::printf("%s%s: %d of %d vectors pass (%.2f%%), %d skipped\n", name,
              schemes == url::SchemeSet::kGurl ? " (GURL schemes)" : "", passed, total,
              total > 0 ? 100.0 * passed / total : 0.0, skipped);
}

TEST(UrlConformanceTest, UrlTestData) { RunVectorFile("urltestdata.json", CheckUrlCase, false); }

TEST(UrlConformanceTest, UrlTestDataWithGurlSchemes) {
  RunVectorFile("urltestdata.json", CheckUrlCase, false, url::SchemeSet::kGurl);
}

TEST(UrlConformanceTest, ToAscii) { RunVectorFile("toascii.json", CheckHostCase, false); }

TEST(UrlConformanceTest, IdnaTestV2) { RunVectorFile("IdnaTestV2.json", CheckHostCase, true); }

// The shared corpus: its README counts 1,576 lines that are not valid URLs, on which three
// implementations of the URL Standard agree. Every valid result must also parse back to itself,
// and the parser's shortcut for canonical input must agree with the full parser.
TEST(UrlConformanceTest, CorpusInvalidLinesAndIdempotence) {
  std::ifstream file(std::string(TESSEL_TESTDATA_DIR) + "/url_corpus.txt", std::ios::binary);
  ASSERT_TRUE(file.good());
  std::string line;
  int lines = 0;
  int invalid = 0;
  int shortcuts = 0;
  while (std::getline(file, line)) {
    ++lines;
    const std::size_t tab = line.find('\t');
    GURL url;
    if (tab == std::string::npos) {
      url = GURL(line, url::SchemeSet::kUrlStandard);
      // The shortcut for canonical input agrees with the full parser.
      url::Parsed shortcut;
      if (url::detail::MatchCanonical(line, url::SchemeSet::kUrlStandard, shortcut)) {
        ++shortcuts;
        std::string spec;
        url::Parsed full;
        EXPECT_TRUE(
            url::detail::ParseUrlFully(line, nullptr, url::SchemeSet::kUrlStandard, spec, full));
        EXPECT_EQ(spec, line);
        EXPECT_TRUE(shortcut.host == full.host && shortcut.port == full.port &&
                    shortcut.path == full.path && shortcut.query == full.query &&
                    shortcut.ref == full.ref && shortcut.host_type == full.host_type)
            << line;
      }
    } else {
      url = GURL(std::string_view(line).substr(tab + 1), url::SchemeSet::kUrlStandard)
                .Resolve(std::string_view(line).substr(0, tab));
    }
    if (!url.is_valid()) {
      ++invalid;
      continue;
    }
    const GURL again(url.spec(), url::SchemeSet::kUrlStandard);
    EXPECT_EQ(again.spec(), url.spec()) << line;
  }
  EXPECT_EQ(lines, 66699);
  EXPECT_EQ(invalid, 1576);
  std::printf("url_corpus.txt: %d lines, %d invalid, %d taken by the canonical shortcut\n", lines,
              invalid, shortcuts);
}

}  // namespace
