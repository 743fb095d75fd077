// The fields of a URL as the URL Standard's API shows them (href, origin, protocol, ...), for the
// url_canon tool and the conformance tests.
#ifndef TESSEL_URL_URL_FIELDS_H_
#define TESSEL_URL_URL_FIELDS_H_

#include <string>

#include "url/gurl.h"

namespace url {

struct UrlFields {
  std::string href;
  std::string origin;    // "null" for an opaque origin
  std::string protocol;  // the scheme and ':'
  std::string username;
  std::string password;
  std::string host;  // host and ":port" when there is a port
  std::string hostname;
  std::string port;
  std::string pathname;
  std::string search;  // "" or '?' and a non-empty query
  std::string hash;    // "" or '#' and a non-empty fragment
};

// The fields of a valid URL (all empty for an invalid one).
[[nodiscard]] UrlFields GetUrlFields(const GURL& url);

// The ASCII serialization of the URL's origin: "scheme://host[:port]", or "null".
[[nodiscard]] std::string SerializeOrigin(const GURL& url);

}  // namespace url

#endif  // TESSEL_URL_URL_FIELDS_H_
