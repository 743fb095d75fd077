// GURL: a URL value: the canonical URL text (8-bit), a validity flag and the ranges of its
// components. Parsing and canonicalisation follow the WHATWG URL Standard, with "http", "https",
// "file", "ftp", "gopher", "ws" and "wss" as the special (standard) schemes; every other scheme
// is a path URL. Text that does not parse keeps its raw form as its text (spec()), marked invalid:
// that is what travels on the wire.
#ifndef TESSEL_URL_GURL_H_
#define TESSEL_URL_GURL_H_

#include <compare>
#include <string>
#include <string_view>

#include "url/parsed.h"
#include "url/replacements.h"
#include "url/scheme.h"

class GURL {
 public:
  using Replacements = url::Replacements;

  // The empty URL: invalid, empty spec.
  GURL() = default;
  // Parses 8-bit text as UTF-8 (an ill-formed sequence counts as U+FFFD).
  explicit GURL(std::string_view url_string);
  // Parses UTF-16 text (a lone surrogate counts as U+FFFD).
  explicit GURL(std::u16string_view url_string);
  // Parses with the given set of special schemes (kUrlStandard: the URL Standard's own).
  GURL(std::string_view url_string, url::SchemeSet schemes);
  GURL(std::u16string_view url_string, url::SchemeSet schemes);

  // The canonical text when valid; the text as given when not.
  [[nodiscard]] const std::string& spec() const noexcept { return spec_; }
  [[nodiscard]] const std::string& possibly_invalid_spec() const noexcept { return spec_; }
  [[nodiscard]] bool is_valid() const noexcept { return is_valid_; }
  [[nodiscard]] bool is_empty() const noexcept { return spec_.empty(); }
  [[nodiscard]] const url::Parsed& parsed_for_possibly_invalid_spec() const noexcept {
    return parsed_;
  }

  // Resolves a reference (absolute or relative) against this URL. Invalid when this URL is
  // invalid or the reference does not resolve; the result then holds the reference as given.
  [[nodiscard]] GURL Resolve(std::string_view relative) const;
  [[nodiscard]] GURL Resolve(std::u16string_view relative) const;

  // A copy with the given components replaced or cleared, canonicalised again. The empty URL
  // when this URL is invalid.
  [[nodiscard]] GURL ReplaceComponents(const Replacements& replacements) const;

  // Special URLs only: the same URL with path "/" and no query or fragment (empty otherwise).
  [[nodiscard]] GURL GetWithEmptyPath() const;
  // The origin as a URL "scheme://host[:port]/" for tuple origins (special schemes other than
  // file, and blob: URLs of http and https); the empty URL for opaque origins.
  [[nodiscard]] GURL GetOrigin() const;
  [[nodiscard]] GURL GetWithoutCredentials() const;
  [[nodiscard]] GURL GetWithoutRef() const;
  // Without user name, password and fragment: what may be sent as a referrer.
  [[nodiscard]] GURL GetAsReferrer() const;

  // True for the special schemes (hierarchical with a host).
  [[nodiscard]] bool IsStandard() const noexcept;
  // lower_ascii_scheme is compared as given, so it must be lower case.
  [[nodiscard]] bool SchemeIs(std::string_view lower_ascii_scheme) const noexcept;
  [[nodiscard]] bool SchemeIsHTTPOrHTTPS() const noexcept;
  [[nodiscard]] bool SchemeIsWSOrWSS() const noexcept;
  [[nodiscard]] bool SchemeIsFile() const noexcept;
  [[nodiscard]] bool SchemeIsCryptographic() const noexcept;
  [[nodiscard]] bool HostIsIPAddress() const noexcept;
  // True when the host is canonical_domain or a subdomain of it (a trailing dot of the host is
  // ignored). canonical_domain must be lower case.
  [[nodiscard]] bool DomainIs(std::string_view canonical_domain) const noexcept;

  [[nodiscard]] bool has_scheme() const noexcept { return parsed_.scheme.is_valid(); }
  [[nodiscard]] bool has_username() const noexcept { return parsed_.username.is_nonempty(); }
  [[nodiscard]] bool has_password() const noexcept { return parsed_.password.is_nonempty(); }
  [[nodiscard]] bool has_host() const noexcept { return parsed_.host.is_nonempty(); }
  [[nodiscard]] bool has_port() const noexcept { return parsed_.port.is_valid(); }
  [[nodiscard]] bool has_path() const noexcept { return parsed_.path.is_nonempty(); }
  [[nodiscard]] bool has_query() const noexcept { return parsed_.query.is_valid(); }
  [[nodiscard]] bool has_ref() const noexcept { return parsed_.ref.is_valid(); }

  // Components without delimiters ("http", not "http:"); empty when absent or invalid. The host
  // of an IPv6 address keeps its brackets.
  [[nodiscard]] std::string scheme() const { return std::string(scheme_piece()); }
  [[nodiscard]] std::string username() const { return std::string(username_piece()); }
  [[nodiscard]] std::string password() const { return std::string(password_piece()); }
  [[nodiscard]] std::string host() const { return std::string(host_piece()); }
  [[nodiscard]] std::string port() const { return std::string(port_piece()); }
  [[nodiscard]] std::string path() const { return std::string(path_piece()); }
  [[nodiscard]] std::string query() const { return std::string(query_piece()); }
  [[nodiscard]] std::string ref() const { return std::string(ref_piece()); }

  // The same as views into spec(); valid while this GURL lives unchanged.
  [[nodiscard]] std::string_view scheme_piece() const noexcept { return Piece(parsed_.scheme); }
  [[nodiscard]] std::string_view username_piece() const noexcept { return Piece(parsed_.username); }
  [[nodiscard]] std::string_view password_piece() const noexcept { return Piece(parsed_.password); }
  [[nodiscard]] std::string_view host_piece() const noexcept { return Piece(parsed_.host); }
  [[nodiscard]] std::string_view port_piece() const noexcept { return Piece(parsed_.port); }
  [[nodiscard]] std::string_view path_piece() const noexcept { return Piece(parsed_.path); }
  [[nodiscard]] std::string_view query_piece() const noexcept { return Piece(parsed_.query); }
  [[nodiscard]] std::string_view ref_piece() const noexcept { return Piece(parsed_.ref); }

  // The host without the brackets of an IPv6 address.
  [[nodiscard]] std::string HostNoBrackets() const;
  // The path and, when present, "?" and the query: what an HTTP request line carries.
  [[nodiscard]] std::string PathForRequest() const;

  // The explicit port, or -1 when there is none (a default port is never explicit).
  [[nodiscard]] int IntPort() const noexcept { return parsed_.port_number; }
  // The explicit port, else the scheme's default port, else -1.
  [[nodiscard]] int EffectiveIntPort() const noexcept;

  friend bool operator==(const GURL& a, const GURL& b) noexcept { return a.spec_ == b.spec_; }
  friend std::strong_ordering operator<=>(const GURL& a, const GURL& b) noexcept {
    return a.spec_.compare(b.spec_) <=> 0;
  }

 private:
  void Init(std::string_view text, const GURL* base, url::SchemeSet schemes);
  [[nodiscard]] std::string_view Piece(url::Component c) const noexcept {
    if (!c.is_valid()) return {};
    return std::string_view(spec_).substr(static_cast<std::size_t>(c.begin),
                                          static_cast<std::size_t>(c.len));
  }

  std::string spec_;
  url::Parsed parsed_;
  bool is_valid_ = false;
};

#endif  // TESSEL_URL_GURL_H_
