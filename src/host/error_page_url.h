// The browser's alternate error page for a failed navigation: the error-page base address the
// browser set, with the failed address and the error added to its query.
#ifndef TESSEL_HOST_ERROR_PAGE_URL_H_
#define TESSEL_HOST_ERROR_PAGE_URL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "url/gurl.h"

// Longest escaped failed address put into the query.
inline constexpr std::size_t kMaxEscapedErrorUrl = 2083;

// Query-escaping of the failed address, one byte at a time: space is "+", ASCII letters and
// digits stay, every other byte is "%XX" (upper-case). Stops before the piece that would make the
// result longer than kMaxEscapedErrorUrl.
[[nodiscard]] std::string EscapeErrorPageQueryText(std::string_view text);

// The error page for failed with status, or the empty URL when there is none: an https failure
// keeps the control's own page, and so does a base that is not a valid URL.
[[nodiscard]] GURL BuildErrorPageUrl(const GURL& failed, std::int32_t status, const GURL& base);

#endif  // TESSEL_HOST_ERROR_PAGE_URL_H_
