/*
 * Answers per-code-point Unicode queries from the packed tables that GetTables returns: IDNA
 * mapping, normalization and bidi properties, canonical decomposition and primary composition.
 * Range tables are searched through RangeIndex over sorted range starts. Decomposition and
 * composition use sorted key arrays searched with lower_bound, and a key's position indexes a
 * parallel array of values or pool offsets.
 */
#include "url/unicode_tables.h"

#include <algorithm>
#include <array>

namespace url::unicode {

namespace {

// Index of the range that holds cp in a table of sorted range starts that begins at 0.
std::size_t RangeIndex(std::span<const char32_t> starts, char32_t cp) noexcept {
  // upper_bound finds the first start above cp, and the range just before it holds cp. With starts
  // {0, 0x80, 0x100}, cp 0x90 gives index 1. The leading 0 keeps the index from dropping below
  // zero.
  const auto it = std::upper_bound(starts.begin(), starts.end(), cp);
  return static_cast<std::size_t>(it - starts.begin()) - 1;
}

// Packed forms written by the generator.
constexpr std::uint32_t kIdnaValid = 0;
constexpr std::uint32_t kIdnaIgnored = 1;
constexpr std::uint32_t kIdnaMappedDelta = 2;
constexpr std::uint32_t kIdnaMappedString = 3;

}  // namespace

IdnaMapping LookupIdna(char32_t cp) noexcept {
  IdnaMapping result;
  if (cp < 0x80) {
    // With UseSTD3ASCIIRules=false every ASCII character is valid, upper case maps to lower.
    result.status = cp >= 'A' && cp <= 'Z' ? IdnaStatus::kMapped : IdnaStatus::kValid;
    // Upper-case letters move up by 0x20: 'A' (0x41) maps to 'a' (0x61).
    result.single = cp >= 'A' && cp <= 'Z' ? cp + 0x20 : cp;
    return result;
  }
  const Tables& t = GetTables();
  // Beyond U+10FFFF the result keeps its default-constructed fields.
  if (cp > 0x10FFFF) return result;
  const std::uint32_t info = t.idna_infos[RangeIndex(t.idna_starts, cp)];
  // The low 3 bits of info give the kind, and the remaining bits carry that kind's payload.
  switch (info & 7) {
    case kIdnaValid:
      result.status = IdnaStatus::kValid;
      break;
    case kIdnaIgnored:
      result.status = IdnaStatus::kIgnored;
      break;
    case kIdnaMappedDelta:
      result.status = IdnaStatus::kMapped;
      // The shift is done on info read as a signed value, so the delta can be negative and map to
      // a lower code point.
      result.single = static_cast<char32_t>(static_cast<std::int32_t>(cp) +
                                            (static_cast<std::int32_t>(info) >> 3));
      break;
    case kIdnaMappedString:
      result.status = IdnaStatus::kMapped;
      // Bits 3 to 7 hold the length (at most 31 code points), and bits 8 and up hold the offset
      // into idna_pool.
      result.sequence = t.idna_pool.subspan(info >> 8, (info >> 3) & 31);
      break;
    default:
      break;
  }
  return result;
}

namespace {

Properties LookupInTable(char32_t cp) noexcept {
  const Tables& t = GetTables();
  Properties result;
  if (cp > 0x10FFFF) return result;
  // Each 16-bit value packs the combining class in bits 0 to 7, the bidi class in bits 8 to 11,
  // the joining type in bits 12 to 14 and the mark flag in bit 15.
  const std::uint16_t v = t.property_values[RangeIndex(t.property_starts, cp)];
  result.combining_class = static_cast<std::uint8_t>(v & 0xFF);
  result.bidi = static_cast<BidiClass>((v >> 8) & 0xF);
  result.joining = static_cast<JoiningType>((v >> 12) & 0x7);
  result.is_mark = (v >> 15) != 0;
  return result;
}

}  // namespace

Properties LookupProperties(char32_t cp) noexcept {
  // Labels are mostly ASCII: their properties come from a table filled once.
  static const std::array<Properties, 0x80> kAscii = [] {
    std::array<Properties, 0x80> table{};
    for (char32_t c = 0; c < table.size(); ++c) table[c] = LookupInTable(c);
    return table;
  }();
  // ASCII lookups skip the binary search entirely.
  return cp < kAscii.size() ? kAscii[cp] : LookupInTable(cp);
}

std::span<const char32_t> CanonicalDecomposition(char32_t cp) noexcept {
  const Tables& t = GetTables();
  const auto it =
      std::lower_bound(t.decomposition_code_points.begin(), t.decomposition_code_points.end(), cp);
  // A code point missing from the sorted list has no canonical decomposition and gets an empty
  // span.
  if (it == t.decomposition_code_points.end() || *it != cp) return {};
  const std::uint16_t info =
      t.decomposition_infos[static_cast<std::size_t>(it - t.decomposition_code_points.begin())];
  // The low 3 bits give the length, and the rest give the offset into decomposition_pool.
  return t.decomposition_pool.subspan(info >> 3, info & 7);
}

char32_t PrimaryComposite(char32_t first, char32_t second) noexcept {
  const Tables& t = GetTables();
  // The second code point sits in the low 21 bits, which can hold U+10FFFF, and the first sits
  // above it. Keys therefore sort by first code point, then by second.
  const std::uint64_t key = (static_cast<std::uint64_t>(first) << 21) | second;
  const auto it = std::lower_bound(t.composition_pairs.begin(), t.composition_pairs.end(), key);
  // A result of 0 means the pair has no primary composite, and ComposeInPlace reads 0 that way.
  if (it == t.composition_pairs.end() || *it != key) return 0;
  return t.composition_values[static_cast<std::size_t>(it - t.composition_pairs.begin())];
}

}  // namespace url::unicode
