// url_canon: reads lines "input" or "input<TAB>base" on standard input and writes, for each, the
// canonical URL or the word "invalid"; with --json, one object per line with the URL's fields
// (href, origin, protocol, username, password, host, hostname, port, pathname, search, hash) or
// {"failure":true}. --url-standard parses with the URL Standard's special schemes instead of
// GURL's (where "gopher" is special too).
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "url/gurl.h"
#include "url/url_fields.h"

namespace {

constexpr char kUsage[] =
    "usage: url_canon [--json] [--url-standard] < lines\n"
    "Each line is an input URL, or an input and a base URL separated by a TAB.\n"
    "Writes one line per input: the canonical URL or \"invalid\" (with --json, an object with\n"
    "the fields href, origin, protocol, username, password, host, hostname, port, pathname,\n"
    "search and hash, or {\"failure\":true}).\n"
    "--url-standard: only the URL Standard's special schemes (gopher is then a path scheme).\n";

void AppendJsonString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20) {
      out.append("\\u00");
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

void AppendJson(const GURL& url, std::string& out) {
  if (!url.is_valid()) {
    out.append("{\"failure\":true}");
    return;
  }
  const url::UrlFields f = url::GetUrlFields(url);
  const std::pair<const char*, const std::string*> fields[] = {
      {"href", &f.href},         {"origin", &f.origin},     {"protocol", &f.protocol},
      {"username", &f.username}, {"password", &f.password}, {"host", &f.host},
      {"hostname", &f.hostname}, {"port", &f.port},         {"pathname", &f.pathname},
      {"search", &f.search},     {"hash", &f.hash},
  };
  out.push_back('{');
  bool first = true;
  for (const auto& [name, value] : fields) {
    if (!first) out.push_back(',');
    first = false;
    AppendJsonString(name, out);
    out.push_back(':');
    AppendJsonString(*value, out);
  }
  out.push_back('}');
}

GURL Canonicalize(std::string_view line, url::SchemeSet schemes) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return GURL(line, schemes);
  const GURL base(line.substr(tab + 1), schemes);
  if (!base.is_valid()) return GURL();
  return base.Resolve(line.substr(0, tab));
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  url::SchemeSet schemes = url::SchemeSet::kGurl;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--url-standard") {
      schemes = url::SchemeSet::kUrlStandard;
    } else {
      std::fputs(kUsage, arg == "--help" || arg == "-h" ? stdout : stderr);
      return arg == "--help" || arg == "-h" ? 0 : 2;
    }
  }
#ifdef _WIN32
  // Lines end in LF on every platform, so that outputs compare byte for byte.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  std::string line;
  std::string out;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const GURL url = Canonicalize(line, schemes);
    if (json) {
      AppendJson(url, out);
    } else {
      out.append(url.is_valid() ? url.spec() : std::string("invalid"));
    }
    out.push_back('\n');
    if (out.size() >= 1 << 16) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
