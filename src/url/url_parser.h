// The basic URL parser of the URL Standard, writing the canonical serialization directly.
#ifndef TESSEL_URL_URL_PARSER_H_
#define TESSEL_URL_URL_PARSER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "url/parsed.h"

namespace url {

// A valid canonical URL to resolve against.
struct BaseUrl {
  std::string_view spec;
  const Parsed& parsed;
};

// Inputs longer than this are refused, which keeps every offset of the result in an int.
inline constexpr std::size_t kMaxInputLength = std::size_t{1} << 26;

// Parses input (UTF-8; an ill-formed sequence counts as U+FFFD) against an optional base and
// writes the canonical serialization to out and its component ranges to parsed. Resolving against
// a base uses the base's scheme set. Returns false when the input is not a valid URL; out and
// parsed are then unspecified.
[[nodiscard]] bool ParseUrl(std::string_view input, const BaseUrl* base, SchemeSet schemes,
                            std::string& out, Parsed& parsed);

namespace detail {

// The two ways ParseUrl takes, for the fuzz target to hold against each other. MatchCanonical
// recognises input that is already canonical (then the input is the URL's text) and fills parsed;
// false means "not sure", not "invalid". ParseUrlFully is the full parser.
[[nodiscard]] bool MatchCanonical(std::string_view input, SchemeSet schemes,
                                  Parsed& parsed) noexcept;
[[nodiscard]] bool ParseUrlFully(std::string_view input, const BaseUrl* base, SchemeSet schemes,
                                 std::string& out, Parsed& parsed);

}  // namespace detail

}  // namespace url

#endif  // TESSEL_URL_URL_PARSER_H_
