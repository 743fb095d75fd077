// The percent-encode sets of the URL Standard, and percent-encoding and -decoding of UTF-8 text.
#ifndef TESSEL_URL_PERCENT_ENCODING_H_
#define TESSEL_URL_PERCENT_ENCODING_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace url {

// Each set is a bit in the character table; code points above U+007E are in every set.
enum class EncodeSet : std::uint8_t {
  kC0Control = 1 << 0,
  kFragment = 1 << 1,
  kQuery = 1 << 2,
  kSpecialQuery = 1 << 3,
  kPath = 1 << 4,
  kUserinfo = 1 << 5,
};

namespace detail {

constexpr std::uint8_t Bit(EncodeSet set) noexcept { return static_cast<std::uint8_t>(set); }

constexpr std::array<std::uint8_t, 256> MakeEncodeTable() noexcept {
  std::array<std::uint8_t, 256> table{};
  constexpr std::uint8_t kAll = Bit(EncodeSet::kC0Control) | Bit(EncodeSet::kFragment) |
                                Bit(EncodeSet::kQuery) | Bit(EncodeSet::kSpecialQuery) |
                                Bit(EncodeSet::kPath) | Bit(EncodeSet::kUserinfo);
  for (std::size_t c = 0; c < table.size(); ++c) {
    if (c < 0x20 || c > 0x7E) table[c] = kAll;
  }
  auto add = [&table](std::string_view chars, std::uint8_t bits) {
    for (const char c : chars) table[static_cast<unsigned char>(c)] |= bits;
  };
  constexpr std::uint8_t kQueryAndUp = Bit(EncodeSet::kQuery) | Bit(EncodeSet::kSpecialQuery) |
                                       Bit(EncodeSet::kPath) | Bit(EncodeSet::kUserinfo);
  constexpr std::uint8_t kPathAndUp = Bit(EncodeSet::kPath) | Bit(EncodeSet::kUserinfo);
  add(" \"<>`", Bit(EncodeSet::kFragment));
  add(" \"#<>", kQueryAndUp);
  add("'", Bit(EncodeSet::kSpecialQuery));
  add("?^`{}", kPathAndUp);
  add("/:;=@[\\]^|", Bit(EncodeSet::kUserinfo));
  return table;
}

// Bit b of kEncodeTable[c] is set when byte c is in the set whose value is b.
inline constexpr std::array<std::uint8_t, 256> kEncodeTable = MakeEncodeTable();

}  // namespace detail

[[nodiscard]] constexpr bool InEncodeSet(unsigned char c, EncodeSet set) noexcept {
  return (detail::kEncodeTable[c] & static_cast<std::uint8_t>(set)) != 0;
}

// Appends text to out with every code point of the set percent-encoded as its UTF-8 bytes. An
// ill-formed UTF-8 sequence counts as U+FFFD (appended as %EF%BF%BD).
void AppendPercentEncoded(std::string_view text, EncodeSet set, std::string& out);

// Appends the percent-decoding of text (bytes; "%" not followed by two hex digits stays).
void AppendPercentDecoded(std::string_view text, std::string& out);

[[nodiscard]] inline int HexValue(unsigned char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace url

#endif  // TESSEL_URL_PERCENT_ENCODING_H_
