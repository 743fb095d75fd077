// CookieJar: the simulated browser's cookie store, which the engine host reads and writes through
// ViewHostMsg_GetCookies and ViewHostMsg_SetCookie. It keeps cookies the way browsers do:
//
//   - a cookie belongs to a host (host-only) or, with a Domain attribute, to a domain and its
//     subdomains; a Domain attribute the setting host does not belong to refuses the cookie;
//   - it is sent for its path and the paths below it (the default path is the setting URL's
//     directory);
//   - Expires and Max-Age (which wins) end it; a date in the past deletes it;
//   - Secure cookies are sent only over https, and only https may set them;
//   - HttpOnly cookies are invisible to script: a script read skips them and a script write can
//     neither set one nor replace one;
//   - a cookie with the same name, domain and path replaces the earlier one (keeping its place in
//     the order, which is longest path first, then oldest first).
//
// Only http and https URLs have cookies. There is no public-suffix list: a Domain attribute naming
// a top-level domain that the host belongs to is accepted.
#ifndef TESSEL_TOOLS_BROWSER_SIM_COOKIE_JAR_H_
#define TESSEL_TOOLS_BROWSER_SIM_COOKIE_JAR_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "url/gurl.h"

namespace browser_sim {

struct Cookie {
  std::string name;
  std::string value;
  std::string domain;  // lower case, without a leading dot
  std::string path;
  bool host_only = true;
  bool secure = false;
  bool http_only = false;
  bool persistent = false;
  std::int64_t expiry = 0;     // seconds since 1970, when persistent
  std::uint64_t creation = 0;  // order of creation; kept when a cookie is replaced
};

class CookieJar {
 public:
  // Who reads or writes: the network (request and response headers, from_network = true) or a
  // page's script through the cookie functions (from_network = false).
  enum class Access { kNetwork, kScript };

  enum class SetResult {
    kStored,    // added, or replaced an earlier cookie
    kDeleted,   // an expiry in the past removed the earlier cookie (or nothing was there)
    kRejected,  // malformed, or refused by a rule above
  };

  // One Set-Cookie value (or document.cookie assignment) for url at time now (seconds since 1970).
  SetResult SetCookie(const GURL& url, std::string_view line, Access access, std::int64_t now);

  // The Cookie header value for url: "a=1; b=2", empty when none applies. Expired cookies are
  // dropped on the way.
  [[nodiscard]] std::string GetCookies(const GURL& url, Access access, std::int64_t now);

  // Every live cookie, in sending order (for traces and checks).
  [[nodiscard]] std::vector<Cookie> AllCookies(std::int64_t now);

 private:
  void RemoveExpired(std::int64_t now);

  std::vector<Cookie> cookies_;
  std::uint64_t next_creation_ = 1;
};

// The directory of a URL's path, as the default cookie path: "/a/b/c" gives "/a/b", "/a" and ""
// give "/".
[[nodiscard]] std::string DefaultCookiePath(std::string_view url_path);

// Whether a request path lies at or below a cookie path.
[[nodiscard]] bool CookiePathMatches(std::string_view cookie_path, std::string_view request_path);

// Whether a host is the domain or a subdomain of it (never for IP addresses other than equal).
[[nodiscard]] bool CookieDomainMatches(std::string_view host, std::string_view domain,
                                       bool host_is_ip);

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_COOKIE_JAR_H_
