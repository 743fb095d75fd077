/*
 * Percent-encodes text against one of the URL Standard's encode sets, and percent-decodes text.
 * The encoder copies each run of bytes outside the set in one go. SkipUnencoded skips ahead a
 * block at a time, and a byte loop over kEncodeTable finishes the run exactly. The byte that ends
 * the run is then escaped: an ASCII byte as one %XX, a UTF-8 sequence byte by byte, an ill-formed
 * sequence as %EF%BF%BD. The decoder does not use the table.
 */
#include "url/percent_encoding.h"

#include "url/byte_scan.h"
#include "url/utf.h"

namespace url {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendEscaped(unsigned char c, std::string& out) {
  // The high nibble picks the first digit and the low nibble the second, so 0xE9 becomes "%E9".
  const char escaped[3] = {'%', kHexDigits[c >> 4], kHexDigits[c & 15]};
  out.append(escaped, 3);
}

// The first byte from i on that may be in the set (a whole block at a time where possible).
std::size_t SkipUnencoded(std::string_view text, EncodeSet set, std::size_t i) noexcept {
  const char* d = text.data();
  const std::size_t n = text.size();
  switch (set) {
    case EncodeSet::kC0Control:
      return detail::SkipPlain<0x20>(d, n, i);
    case EncodeSet::kFragment:
      return detail::SkipPlain<0x21, '"', '<', '>', '`'>(d, n, i);
    case EncodeSet::kQuery:
      return detail::SkipPlain<0x21, '"', '#', '<', '>'>(d, n, i);
    case EncodeSet::kSpecialQuery:
      return detail::SkipPlain<0x21, '"', '#', '<', '>', '\''>(d, n, i);
    case EncodeSet::kPath:
      return detail::SkipPlain<0x21, '"', '#', '<', '>', '?', '^', '`', '{', '}'>(d, n, i);
    case EncodeSet::kUserinfo:
      return detail::SkipPlain<0x21, '"', '#', '<', '>', '?', '^', '`', '{', '}', '/', ':', ';',
                               '=', '@', '[', '\\', ']', '|'>(d, n, i);
  }
  // A value outside the enumerators skips nothing, and the byte loop in the caller still checks
  // every byte.
  return i;
}

}  // namespace

void AppendPercentEncoded(std::string_view text, EncodeSet set, std::string& out) {
  const auto bit = static_cast<std::uint8_t>(set);
  std::size_t i = 0;
  while (i < text.size()) {
    // Copy the longest run that needs no encoding in one go.
    std::size_t run = SkipUnencoded(text, set, i);
    // SkipUnencoded may stop at a byte that is not in the set, so this loop extends the run to the
    // first byte whose table entry has the set's bit.
    while (run < text.size() &&
           (detail::kEncodeTable[static_cast<unsigned char>(text[run])] & bit) == 0) {
      ++run;
    }
    out.append(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      AppendEscaped(c, out);
      ++i;
      continue;
    }
    // Every byte from 0x80 up is in every set, so a non-ASCII byte always ends a run and lands
    // here.
    std::size_t ill_formed = 0;
    const std::size_t length = utf::SequenceLength(text.substr(i), &ill_formed);
    // A length of 0 marks an ill-formed sequence: its ill_formed bytes become a single U+FFFD.
    if (length == 0) {
      out.append("%EF%BF%BD");
      i += ill_formed;
      continue;
    }
    for (std::size_t k = 0; k < length; ++k) {
      AppendEscaped(static_cast<unsigned char>(text[i + k]), out);
    }
    i += length;
  }
}

void AppendPercentDecoded(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The check i + 2 < size requires both hex digits to exist. "%41" becomes 'A' (4*16+1 = 65),
    // while a trailing "%4" or a "%zz" is copied unchanged.
    if (c == '%' && i + 2 < text.size()) {
      const int hi = HexValue(static_cast<unsigned char>(text[i + 1]));
      const int lo = HexValue(static_cast<unsigned char>(text[i + 2]));
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // This skips the two digits, and the loop's ++i then moves past them.
        i += 2;
        continue;
      }
    }
    out.push_back(static_cast<char>(c));
  }
}

}  // namespace url
