// Punycode (RFC 3492), the encoding of non-ASCII domain labels after "xn--".
#ifndef TESSEL_URL_PUNYCODE_H_
#define TESSEL_URL_PUNYCODE_H_

#include <string>
#include <string_view>

namespace url::punycode {

// Appends the encoding of label to out. False when the label cannot be encoded (overflow).
[[nodiscard]] bool Encode(std::u32string_view label, std::string& out);

// Decodes an encoded label (without "xn--") into out. False for malformed input: a non-ASCII
// character, a character that is not a digit, an overflow, or a code point beyond U+10FFFF.
[[nodiscard]] bool Decode(std::string_view encoded, std::u32string& out);

}  // namespace url::punycode

#endif  // TESSEL_URL_PUNYCODE_H_
