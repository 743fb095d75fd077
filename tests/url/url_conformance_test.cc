// Runs every vector of the web-platform-tests URL files through the library: urltestdata.json
// (the parser), toascii.json and IdnaTestV2.json (domain to ASCII). Each file must pass in full
// except the vectors listed below with the reason they fail; a listed vector that starts to pass
// fails the test too, so the list stays exact. The pass rates are printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/url/json_value.h"
#include "url/gurl.h"
#include "url/url_fields.h"
#include "url/utf.h"

namespace {

using url_test::JsonValue;

constexpr url::SchemeSet kStandard = url::SchemeSet::kUrlStandard;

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
      } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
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
    const GURL base_url(base->string(), kStandard);
    if (!base_url.is_valid()) {
      return expect_failure ? std::string() : "the base does not parse";
    }
    url = base_url.Resolve(input->string());
  } else {
    url = GURL(input->string(), kStandard);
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
  const GURL url(u"https://" + input + u"/x", kStandard);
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

struct KnownFailure {
  std::u16string_view input;
  const char* reason;
};

using CaseChecker = std::string (*)(const JsonValue&);

// Runs every case of a vector file, checks the failures against the known list, prints the rate.
void RunVectorFile(const char* name, CaseChecker check, const std::vector<KnownFailure>& known,
                   bool skip_empty_input) {
  const std::optional<JsonValue> vectors = LoadVectors(name);
  ASSERT_TRUE(vectors.has_value());
  int total = 0;
  int passed = 0;
  int skipped = 0;
  std::multiset<std::u16string> failed;
  for (const JsonValue& c : vectors->array()) {
    if (!c.is_object()) continue;  // comments
    const std::u16string input = c.Find("input")->string();
    if (skip_empty_input && input.empty()) {
      // https:///x cannot show the empty host; the web-platform-tests harness skips it too.
      ++skipped;
      std::printf("%s: skipped the vector with an empty input\n", name);
      continue;
    }
    ++total;
    const std::string diff = check(c);
    if (diff.empty()) {
      ++passed;
      continue;
    }
    failed.insert(input);
    const bool expected = std::any_of(known.begin(), known.end(),
                                      [&](const KnownFailure& k) { return k.input == input; });
    if (!expected) {
      const JsonValue* base = c.Find("base");
      ADD_FAILURE() << name << ": input \"" << Utf8(input) << "\""
                    << (base && base->is_string() ? " base \"" + Utf8(base->string()) + "\"" : "")
                    << ": " << diff;
    }
  }
  for (const KnownFailure& k : known) {
    EXPECT_TRUE(failed.count(std::u16string(k.input)) > 0)
        << name << ": listed as failing but passes: \"" << Utf8(std::u16string(k.input)) << "\"";
  }
  std::printf("%s: %d of %d vectors pass (%.2f%%), %d skipped\n", name, passed, total,
              total > 0 ? 100.0 * passed / total : 0.0, skipped);
}

// Vectors written for a newer Unicode version than the one of Debian's data packages.
const std::vector<KnownFailure> kUnicodeVersionFailures = {};

TEST(UrlConformanceTest, UrlTestData) {
  RunVectorFile("urltestdata.json", CheckUrlCase, {}, false);
}

TEST(UrlConformanceTest, ToAscii) {
  RunVectorFile("toascii.json", CheckHostCase, kUnicodeVersionFailures, false);
}

TEST(UrlConformanceTest, IdnaTestV2) {
  RunVectorFile("IdnaTestV2.json", CheckHostCase, kUnicodeVersionFailures, true);
}

}  // namespace
