// UTF-8 and UTF-16 conversions with the replacement rules of the Encoding Standard: every
// ill-formed sequence (a maximal subpart of one) becomes U+FFFD, as does a lone surrogate.
#ifndef TESSEL_URL_UTF_H_
#define TESSEL_URL_UTF_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace url::utf {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The length of the well-formed UTF-8 sequence at the start of text, or 0 when text starts with
// an ill-formed one (text must not be empty). For ill-formed input, *ill_formed_length receives
// the number of bytes that one U+FFFD replaces.
[[nodiscard]] std::size_t SequenceLength(std::string_view text,
                                         std::size_t* ill_formed_length) noexcept;

// Decodes the code point at text[*pos] and advances *pos past it (U+FFFD for ill-formed input).
[[nodiscard]] char32_t DecodeOne(std::string_view text, std::size_t* pos) noexcept;

void AppendUtf8(char32_t cp, std::string& out);

[[nodiscard]] std::u32string Utf8ToUtf32(std::string_view text);
[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view text);
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace url::utf

#endif  // TESSEL_URL_UTF_H_
