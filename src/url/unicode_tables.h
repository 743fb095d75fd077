// The Unicode data that domain-to-ASCII needs, generated at build time from the Unicode Character
// Database and the UTS #46 mapping table (see generate_unicode_tables.py), and lookups over it.
#ifndef TESSEL_URL_UNICODE_TABLES_H_
#define TESSEL_URL_UNICODE_TABLES_H_

#include <cstdint>
#include <span>

namespace url::unicode {

// The IDNA mapping status of a code point for nontransitional processing with
// UseSTD3ASCIIRules=false (deviations count as valid).
enum class IdnaStatus : std::uint8_t { kValid, kIgnored, kMapped, kDisallowed };

enum class BidiClass : std::uint8_t {
  kL,
  kR,
  kAL,
  kAN,
  kEN,
  kES,
  kCS,
  kET,
  kON,
  kBN,
  kNSM,
  kOther
};

enum class JoiningType : std::uint8_t { kU, kL, kR, kD, kC, kT };

struct Tables {
  std::span<const char32_t> idna_starts;
  std::span<const std::uint32_t> idna_infos;
  std::span<const char32_t> idna_pool;
  std::span<const char32_t> property_starts;
  std::span<const std::uint16_t> property_values;
  std::span<const char32_t> decomposition_code_points;
  std::span<const std::uint16_t> decomposition_infos;
  std::span<const char32_t> decomposition_pool;
  std::span<const std::uint64_t> composition_pairs;
  std::span<const char32_t> composition_values;
};

// Defined in the generated source.
extern const char kUnicodeVersion[];
[[nodiscard]] const Tables& GetTables() noexcept;

// The result of the IDNA mapping of one code point: for kMapped, the replacement (one code point
// or several).
struct IdnaMapping {
  IdnaStatus status = IdnaStatus::kDisallowed;
  char32_t single = 0;                 // the replacement when it is one code point
  std::span<const char32_t> sequence;  // the replacement when it is longer
};

[[nodiscard]] IdnaMapping LookupIdna(char32_t cp) noexcept;

struct Properties {
  std::uint8_t combining_class = 0;
  BidiClass bidi = BidiClass::kL;
  JoiningType joining = JoiningType::kU;
  bool is_mark = false;
};

[[nodiscard]] Properties LookupProperties(char32_t cp) noexcept;

// The full canonical decomposition of cp (empty when it has none; Hangul syllables are
// decomposed algorithmically by the caller).
[[nodiscard]] std::span<const char32_t> CanonicalDecomposition(char32_t cp) noexcept;

// The primary composite of the pair, or 0 when there is none (Hangul excluded).
[[nodiscard]] char32_t PrimaryComposite(char32_t first, char32_t second) noexcept;

}  // namespace url::unicode

#endif  // TESSEL_URL_UNICODE_TABLES_H_
