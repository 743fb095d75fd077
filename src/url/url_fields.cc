/*
 * Builds the URL Standard's API fields from a valid GURL. The host field is the hostname plus
 * ":port" when a port is present, and the query and fragment get their '?' or '#' only when they
 * are non-empty.
 */
#include "url/url_fields.h"

namespace url {

std::string SerializeOrigin(const GURL& url) {
  const GURL origin = url.GetOrigin();
  if (!origin.is_valid()) return "null";
  std::string text = origin.spec();
  if (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

UrlFields GetUrlFields(const GURL& url) {
  UrlFields f;
  if (!url.is_valid()) return f;
  f.href = url.spec();
  f.origin = SerializeOrigin(url);
  f.protocol = url.scheme();
  f.protocol.push_back(':');
  f.username = url.username();
  f.password = url.password();
  f.hostname = url.host();
  f.port = url.port();
  f.host = f.hostname;
  if (url.has_port()) {
    f.host.push_back(':');
    f.host.append(f.port);
  }
  f.pathname = url.path();
  if (!url.query_piece().empty()) {
    f.search.push_back('?');
    f.search.append(url.query_piece());
  }
  if (!url.ref_piece().empty()) {
    f.hash.push_back('#');
    f.hash.append(url.ref_piece());
  }
  return f;
}

}  // namespace url
