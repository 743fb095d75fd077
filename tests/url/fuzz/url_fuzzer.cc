// Fuzz target for the URL library: parses arbitrary bytes (as 8-bit and as UTF-16 text, with both
// scheme sets, alone and against bases), and checks that every valid result is ASCII, that its
// component ranges lie inside its text in order with their delimiters, and that parsing that text
// again gives the same URL (canonicalisation is idempotent). Resolution, replacements and origins
// of the results must be idempotent too. The parser's shortcut for input that is already
// canonical must agree with the full parser whenever it takes the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/gurl.h"
#include "url/url_parser.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SameParsed(const url::Parsed& a, const url::Parsed& b) {
  return a.scheme == b.scheme && a.username == b.username && a.password == b.password &&
         a.host == b.host && a.port == b.port && a.path == b.path && a.query == b.query &&
         a.ref == b.ref && a.port_number == b.port_number && a.host_type == b.host_type &&
         a.has_opaque_path == b.has_opaque_path && a.scheme_type == b.scheme_type;
}

// When the shortcut takes an input, the full parser must give the input itself as the URL's text.
void CheckShortcut(std::string_view input, url::SchemeSet schemes) {
  url::Parsed shortcut;
  if (!url::detail::MatchCanonical(input, schemes, shortcut)) return;
  std::string spec;
  url::Parsed full;
  Check(url::detail::ParseUrlFully(input, nullptr, schemes, spec, full));
  Check(spec == input);
  Check(SameParsed(shortcut, full));
}

void CheckComponents(const GURL& url) {
  const std::string& spec = url.spec();
  const url::Parsed& p = url.parsed_for_possibly_invalid_spec();
  const url::Component parts[] = {p.scheme, p.username, p.password, p.host,
                                  p.port,   p.path,     p.query,    p.ref};
  int previous_end = 0;
  for (const url::Component& c : parts) {
    if (!c.is_valid()) continue;
    Check(c.begin >= previous_end);
    Check(static_cast<std::size_t>(c.begin) + static_cast<std::size_t>(c.len) <= spec.size());
    previous_end = c.begin + c.len;
  }
  Check(p.scheme.begin == 0 && p.scheme.len > 0 &&
        spec[static_cast<std::size_t>(p.scheme.len)] == ':');
  Check(p.path.is_valid());
  if (p.query.is_valid()) Check(spec[static_cast<std::size_t>(p.query.begin) - 1] == '?');
  if (p.ref.is_valid()) Check(spec[static_cast<std::size_t>(p.ref.begin) - 1] == '#');
  if (p.port.is_valid()) Check(spec[static_cast<std::size_t>(p.port.begin) - 1] == ':');
  for (const char c : spec)
    Check(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F);
}

// A valid URL's spec parses back to itself with the same components.
void CheckIdempotent(const GURL& url, url::SchemeSet schemes) {
  if (!url.is_valid()) return;
  CheckComponents(url);
  const GURL again(url.spec(), schemes);
  Check(again.is_valid());
  Check(again.spec() == url.spec());
  Check(
      SameParsed(url.parsed_for_possibly_invalid_spec(), again.parsed_for_possibly_invalid_spec()));
  CheckShortcut(url.spec(), schemes);
}

void CheckDerived(const GURL& url, url::SchemeSet schemes) {
  if (!url.is_valid()) return;
  CheckIdempotent(url.GetAsReferrer(), schemes);
  CheckIdempotent(url.GetWithoutCredentials(), schemes);
  CheckIdempotent(url.GetWithEmptyPath(), schemes);
  CheckIdempotent(url.GetOrigin(), schemes);
  for (const char* relative : {"..", "./a/../b", "?q", "#f", "/p", "//h/p", "x:y", ""}) {
    CheckIdempotent(url.Resolve(relative), schemes);
  }
}

constexpr const char* kBases[] = {
    "http://user:pass@example.com:8080/a/b/c?q#f",
    "file:///C:/dir/file",
    "file://server/share/x",
    "foo://host/a/b",
    "web+demo:/.//not-a-host/",
    "mailto:someone@example.com",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const url::SchemeSet schemes : {url::SchemeSet::kGurl, url::SchemeSet::kUrlStandard}) {
    CheckShortcut(input, schemes);
    const GURL url(input, schemes);
    if (!url.is_valid()) Check(url.spec() == input);
    CheckIdempotent(url, schemes);
    CheckDerived(url, schemes);
    for (const char* base_text : kBases) {
      const GURL base(base_text, schemes);
      CheckIdempotent(base.Resolve(input), schemes);
    }
  }
  std::u16string utf16(size / 2, u'\0');
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    utf16[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  CheckIdempotent(GURL(utf16), url::SchemeSet::kGurl);
  return 0;
}
