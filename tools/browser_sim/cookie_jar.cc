/*
 * Stores cookies and rebuilds the Cookie header for a URL. SetCookie parses one Set-Cookie line
 * into a name, value and attributes, resolves the domain, path and expiry against the request URL,
 * and rejects lines that break domain, Secure or HttpOnly rules. A cookie with the same name,
 * domain and path as a stored one replaces it in place of order. GetCookies drops expired cookies,
 * sorts a copy into sending order and joins those that apply as "name=value" pairs separated by ";
 * ".
 */
#include "tools/browser_sim/cookie_jar.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "tools/browser_sim/cookie_date.h"

namespace browser_sim {
namespace {

constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();

std::string_view Trim(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Max-Age: an optional '-' then digits; the expiry it gives, or nothing when it does not read.
std::optional<std::int64_t> MaxAgeExpiry(std::string_view value, std::int64_t now) {
  if (value.empty()) return std::nullopt;
  const bool negative = value.front() == '-';
  const std::string_view digits = negative ? value.substr(1) : value;
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  if (negative) return kEarliest;
  std::int64_t seconds = 0;
  for (const char c : digits) {
    // Large values clamp to the largest time instead of overflowing, as does now plus seconds
    // below.
    if (seconds > (kLatest - 9) / 10) return kLatest;  // saturate
    seconds = seconds * 10 + (c - '0');
  }
  // "0" expires the cookie at once, like a negative age.
  if (seconds == 0) return kEarliest;
  return seconds > kLatest - now ? kLatest : now + seconds;
}

struct ParsedLine {
  std::string name;
  std::string value;
  std::optional<std::int64_t> max_age_expiry;
  std::optional<std::int64_t> expires;
  std::optional<std::string> domain;
  std::optional<std::string> path;
  bool secure = false;
  bool http_only = false;
};

std::optional<ParsedLine> ParseLine(std::string_view line, std::int64_t now) {
  ParsedLine parsed;
  // Only the text before the first ';' is the name and value; a line without '=' there, or with an
  // empty name such as "=v", is refused.
  const std::size_t semicolon = line.find(';');
  const std::string_view pair = line.substr(0, semicolon);
  const std::size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  parsed.name = std::string(Trim(pair.substr(0, equals)));
  parsed.value = std::string(Trim(pair.substr(equals + 1)));
  if (parsed.name.empty()) return std::nullopt;
  std::string_view rest =
      semicolon == std::string_view::npos ? std::string_view() : line.substr(semicolon + 1);
  while (!rest.empty()) {
    const std::size_t next = rest.find(';');
    const std::string_view attribute = rest.substr(0, next);
    // Each further ';'-separated piece is an attribute; an empty value is used when it has no '='.
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    const std::size_t eq = attribute.find('=');
    const std::string name = Lower(Trim(attribute.substr(0, eq)));
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : Trim(attribute.substr(eq + 1));
    // A later attribute of the same name overrides an earlier one; one that does not read is
    // ignored.
    if (name == "expires") {
      if (const std::optional<std::int64_t> date = ParseCookieDate(value)) parsed.expires = date;
    } else if (name == "max-age") {
      if (const std::optional<std::int64_t> expiry = MaxAgeExpiry(value, now)) {
        parsed.max_age_expiry = expiry;
      }
    } else if (name == "domain") {
      if (!value.empty()) {
        std::string domain = Lower(value);
        // A leading dot is dropped, so ".example.com" and "example.com" store the same domain.
        if (domain.front() == '.') domain.erase(0, 1);
        parsed.domain = std::move(domain);
      }
    } else if (name == "path") {
      // A Path not starting with '/' is ignored and the default path is used instead.
      if (!value.empty() && value.front() == '/') parsed.path = std::string(value);
    } else if (name == "secure") {
      parsed.secure = true;
    } else if (name == "httponly") {
      parsed.http_only = true;
    }
  }
  return parsed;
}

// Only valid http or https URLs with a host take part in cookies at all.
bool HasCookies(const GURL& url) {
  return url.is_valid() && url.SchemeIsHTTPOrHTTPS() && url.has_host();
}

std::string CanonicalHost(const GURL& url) {
  std::string host = url.HostNoBrackets();
  // A trailing dot is dropped, so "example.com." matches cookies for "example.com".
  if (!host.empty() && host.back() == '.') host.pop_back();
  return host;
}

bool Applies(const Cookie& cookie, const GURL& url, const std::string& host,
             CookieJar::Access access) {
  // Host-only cookies need the exact host; domain cookies also match subdomains.
  if (cookie.host_only ? host != cookie.domain
                       : !CookieDomainMatches(host, cookie.domain, url.HostIsIPAddress())) {
    return false;
  }
  if (!CookiePathMatches(cookie.path, url.path_piece())) return false;
  if (cookie.secure && !url.SchemeIs("https")) return false;
  if (cookie.http_only && access == CookieJar::Access::kScript) return false;
  return true;
}

// Sending order: longer paths first, then older cookies first.
bool SendsBefore(const Cookie& a, const Cookie& b) {
  if (a.path.size() != b.path.size()) return a.path.size() > b.path.size();
  return a.creation < b.creation;
}

}  // namespace

// "/a/b/c" gives "/a/b"; "/a", "" and paths not starting with '/' give "/".
std::string DefaultCookiePath(std::string_view url_path) {
  if (url_path.empty() || url_path.front() != '/') return "/";
  const std::size_t last = url_path.rfind('/');
  if (last == 0) return "/";
  return std::string(url_path.substr(0, last));
}

bool CookiePathMatches(std::string_view cookie_path, std::string_view request_path) {
  if (request_path.empty()) request_path = "/";
  if (cookie_path == request_path) return true;
  if (!request_path.starts_with(cookie_path)) return false;
  // The prefix must end at a path boundary: "/foo" matches "/foo/bar" but not "/foobar", while
  // "/foo/" matches "/foo/bar". Indexing is in range because an equal path already returned.
  return cookie_path.ends_with('/') || request_path[cookie_path.size()] == '/';
}

bool CookieDomainMatches(std::string_view host, std::string_view domain, bool host_is_ip) {
  if (host == domain) return true;
  if (host_is_ip || domain.empty()) return false;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

CookieJar::SetResult CookieJar::SetCookie(const GURL& url, std::string_view line, Access access,
                                          std::int64_t now) {
  if (!HasCookies(url)) return SetResult::kRejected;
  std::optional<ParsedLine> parsed = ParseLine(line, now);
  if (!parsed) return SetResult::kRejected;
  const std::string host = CanonicalHost(url);

  Cookie cookie;
  cookie.name = std::move(parsed->name);
  cookie.value = std::move(parsed->value);
  // Max-Age takes precedence over Expires whatever their order in the line; with neither the
  // cookie is a session cookie and never expires here.
  if (parsed->max_age_expiry) {
    cookie.persistent = true;
    cookie.expiry = *parsed->max_age_expiry;
  } else if (parsed->expires) {
    cookie.persistent = true;
    cookie.expiry = *parsed->expires;
  }
  if (parsed->domain) {
    // A Domain that the request host does not fall under rejects the whole line.
    if (!CookieDomainMatches(host, *parsed->domain, url.HostIsIPAddress())) {
      return SetResult::kRejected;
    }
    cookie.host_only = false;
    cookie.domain = std::move(*parsed->domain);
  } else {
    // Without a Domain attribute the cookie is tied to the request host, and host_only keeps the
    // value it was constructed with.
    cookie.domain = host;
  }
  cookie.path = parsed->path ? std::move(*parsed->path) : DefaultCookiePath(url.path_piece());
  cookie.secure = parsed->secure;
  cookie.http_only = parsed->http_only;
  if (cookie.http_only && access == Access::kScript) return SetResult::kRejected;
  if (cookie.secure && !url.SchemeIs("https")) return SetResult::kRejected;

  // A fresh creation number is used for a new cookie; a replacement below takes the old cookie's
  // number instead, so it keeps its place among cookies of equal path length.
  cookie.creation = next_creation_++;
  const auto old = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) {
    return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
  });
  if (old != cookies_.end()) {
    // Script may not overwrite an existing HttpOnly cookie, and the stored one stays untouched.
    if (old->http_only && access == Access::kScript) return SetResult::kRejected;
    cookie.creation = old->creation;
    cookies_.erase(old);
  }
  // An expiry at or before now deletes: any matching stored cookie has already been erased and
  // nothing is added.
  if (cookie.persistent && cookie.expiry <= now) return SetResult::kDeleted;
  cookies_.push_back(std::move(cookie));
  return SetResult::kStored;
}

std::string CookieJar::GetCookies(const GURL& url, Access access, std::int64_t now) {
  std::string header;
  if (!HasCookies(url)) return header;
  const std::string host = CanonicalHost(url);
  // AllCookies drops expired cookies first, so an expired cookie is never sent even if it was
  // never read before.
  for (const Cookie& cookie : AllCookies(now)) {
    if (!Applies(cookie, url, host, access)) continue;
    if (!header.empty()) header += "; ";
    header += cookie.name + "=" + cookie.value;
  }
  return header;
}

std::vector<Cookie> CookieJar::AllCookies(std::int64_t now) {
  RemoveExpired(now);
  // The copy is sorted rather than the jar itself, so stored order stays insertion order.
  std::vector<Cookie> sorted = cookies_;
  std::stable_sort(sorted.begin(), sorted.end(), SendsBefore);
  return sorted;
}

void CookieJar::RemoveExpired(std::int64_t now) {
  // Session cookies are never removed here.
  std::erase_if(cookies_, [now](const Cookie& c) { return c.persistent && c.expiry <= now; });
}

}  // namespace browser_sim
