#include "url/unicode_normalization.h"

#include <algorithm>
#include <cstddef>

#include "url/unicode_tables.h"

namespace url::unicode {

namespace {

// Hangul syllables decompose and compose arithmetically.
constexpr char32_t kHangulSBase = 0xAC00;
constexpr char32_t kHangulLBase = 0x1100;
constexpr char32_t kHangulVBase = 0x1161;
constexpr char32_t kHangulTBase = 0x11A7;
constexpr char32_t kHangulLCount = 19;
constexpr char32_t kHangulVCount = 21;
constexpr char32_t kHangulTCount = 28;
constexpr char32_t kHangulNCount = kHangulVCount * kHangulTCount;
constexpr char32_t kHangulSCount = kHangulLCount * kHangulNCount;

std::uint8_t CombiningClass(char32_t cp) noexcept {
  return cp < 0x300 ? 0 : LookupProperties(cp).combining_class;
}

void AppendDecomposed(char32_t cp, std::u32string& out) {
  if (cp >= kHangulSBase && cp < kHangulSBase + kHangulSCount) {
    const char32_t s = cp - kHangulSBase;
    out.push_back(kHangulLBase + s / kHangulNCount);
    out.push_back(kHangulVBase + (s % kHangulNCount) / kHangulTCount);
    if (s % kHangulTCount != 0) out.push_back(kHangulTBase + s % kHangulTCount);
    return;
  }
  const auto parts = cp < 0xC0 ? std::span<const char32_t>() : CanonicalDecomposition(cp);
  if (parts.empty()) {
    out.push_back(cp);
  } else {
    out.append(parts.begin(), parts.end());
  }
}

// Puts every run of non-starters into canonical order: a stable sort by combining class. A sort
// per run, not an insertion sort over the text, so a long run of marks in falling class order
// (which a page or a peer can send in a host) costs n log n, not n squared.
void ReorderMarks(std::u32string& text) {
  const auto by_class = [](char32_t a, char32_t b) {
    return CombiningClass(a) < CombiningClass(b);
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (CombiningClass(text[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && CombiningClass(text[end]) != 0) ++end;
    if (end - i > 1) std::stable_sort(text.begin() + i, text.begin() + end, by_class);
    i = end;
  }
}

char32_t Compose(char32_t first, char32_t second) noexcept {
  if (first >= kHangulLBase && first < kHangulLBase + kHangulLCount && second >= kHangulVBase &&
      second < kHangulVBase + kHangulVCount) {
    return kHangulSBase +
           ((first - kHangulLBase) * kHangulVCount + (second - kHangulVBase)) * kHangulTCount;
  }
  if (first >= kHangulSBase && first < kHangulSBase + kHangulSCount &&
      (first - kHangulSBase) % kHangulTCount == 0 && second > kHangulTBase &&
      second < kHangulTBase + kHangulTCount) {
    return first + (second - kHangulTBase);
  }
  return PrimaryComposite(first, second);
}

void ComposeInPlace(std::u32string& text) {
  if (text.empty()) return;
  std::size_t starter = 0;
  bool have_starter = CombiningClass(text[0]) == 0;
  // 256 blocks composition with a leading non-starter.
  int last_class = have_starter ? 0 : 256;
  std::size_t out = 1;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char32_t cp = text[i];
    const int cc = CombiningClass(cp);
    if (have_starter && (last_class < cc || last_class == 0)) {
      const char32_t composite = Compose(text[starter], cp);
      if (composite != 0) {
        text[starter] = composite;
        continue;
      }
    }
    if (cc == 0) {
      starter = out;
      have_starter = true;
    }
    last_class = cc;
    text[out++] = cp;
  }
  text.resize(out);
}

}  // namespace

std::u32string ToNfc(std::u32string_view text) {
  std::u32string result;
  result.reserve(text.size());
  for (const char32_t cp : text) AppendDecomposed(cp, result);
  ReorderMarks(result);
  ComposeInPlace(result);
  return result;
}

bool IsNfc(std::u32string_view text) { return ToNfc(text) == text; }

}  // namespace url::unicode
