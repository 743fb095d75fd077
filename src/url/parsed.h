// The component ranges of a canonical URL text.
#ifndef TESSEL_URL_PARSED_H_
#define TESSEL_URL_PARSED_H_

#include <cstdint>

#include "url/scheme.h"

namespace url {

// A range of the URL text. len -1 means the component is absent; 0 means present and empty.
struct Component {
  int begin = 0;
  int len = -1;

  [[nodiscard]] constexpr bool is_valid() const noexcept { return len >= 0; }
  [[nodiscard]] constexpr bool is_nonempty() const noexcept { return len > 0; }
  [[nodiscard]] constexpr int end() const noexcept { return begin + (len > 0 ? len : 0); }
  constexpr void reset() noexcept { *this = Component{}; }
  friend constexpr bool operator==(const Component&, const Component&) = default;
};

[[nodiscard]] constexpr Component MakeRange(int begin, int end) noexcept {
  return Component{begin, end - begin};
}

enum class HostType : std::uint8_t { kNone, kEmpty, kDomain, kIPv4, kIPv6, kOpaque };

// Where each component sits in the canonical text, without its delimiters: the scheme without
// ':', the query without '?', the fragment (ref) without '#'. An IPv6 host keeps its brackets.
// username is present when the URL carries credentials; password only when it is not empty;
// host whenever the URL has one (possibly empty); path always (possibly empty) once parsed.
struct Parsed {
  Component scheme;
  Component username;
  Component password;
  Component host;
  Component port;
  Component path;
  Component query;
  Component ref;
  int port_number = -1;  // the explicit port, -1 when there is none (or it is the default)
  SchemeType scheme_type = SchemeType::kOther;
  SchemeSet scheme_set = SchemeSet::kGurl;
  HostType host_type = HostType::kNone;
  bool has_opaque_path = false;
};

}  // namespace url

#endif  // TESSEL_URL_PARSED_H_
