// Schemes: which are special (hierarchical, with a host and a default port) and their ports.
#ifndef TESSEL_URL_SCHEME_H_
#define TESSEL_URL_SCHEME_H_

#include <cstdint>
#include <string_view>

namespace url {

// The set of special schemes a URL is parsed with. kGurl is the engine host's: "http", "https",
// "file", "ftp", "gopher", "ws" and "wss", as the browser's GURL has them. kUrlStandard is the
// current WHATWG URL Standard's, where "gopher" is an ordinary (path) scheme.
enum class SchemeSet : std::uint8_t { kGurl, kUrlStandard };

// kOther: not special. The special schemes each have a value of their own.
enum class SchemeType : std::uint8_t { kOther, kHttp, kHttps, kWs, kWss, kFtp, kGopher, kFile };

// lower_scheme is ASCII lower case.
[[nodiscard]] SchemeType ClassifyScheme(std::string_view lower_scheme, SchemeSet set) noexcept;

[[nodiscard]] constexpr bool IsSpecial(SchemeType type) noexcept {
  return type != SchemeType::kOther;
}

// The default port of a special scheme, or -1 (file and the other schemes have none).
[[nodiscard]] int DefaultPort(SchemeType type) noexcept;

}  // namespace url

#endif  // TESSEL_URL_SCHEME_H_
