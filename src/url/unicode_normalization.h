// Unicode Normalization Form C over UTF-32 text, for domain-to-ASCII.
#ifndef TESSEL_URL_UNICODE_NORMALIZATION_H_
#define TESSEL_URL_UNICODE_NORMALIZATION_H_

#include <string>
#include <string_view>

namespace url::unicode {

// Returns text in Normalization Form C.
[[nodiscard]] std::u32string ToNfc(std::u32string_view text);

// True when text is already in Normalization Form C.
[[nodiscard]] bool IsNfc(std::u32string_view text);

}  // namespace url::unicode

#endif  // TESSEL_URL_UNICODE_NORMALIZATION_H_
