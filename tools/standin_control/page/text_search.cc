/*
 * Finds a needle in a window of the text stream by trying each start position in turn, forward or
 * backward. MatchesAt compares characters either exactly or through FoldCase and, for whole words,
 * checks the characters just outside the match with IsWordChar. FoldCase lowers only the capital
 * ranges it lists, so other characters match only exactly.
 */
#include "text_search.h"

#include <algorithm>

namespace standin::page {
namespace {

// Letters are the characters FoldCase changes (capitals) plus the lower-case ranges paired with
// them, so case does not affect whether a character is part of a word.
bool IsWordChar(char16_t c) noexcept {
  return (c >= u'0' && c <= u'9') || c == u'_' || FoldCase(c) != c || (c >= u'a' && c <= u'z') ||
         (c >= 0xDF && c <= 0xFF && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9) ||
         (c >= 0x430 && c <= 0x45F);
}

bool MatchesAt(std::u16string_view text, std::u16string_view needle, size_t at,
               const TextSearch& how) {
  for (size_t i = 0; i < needle.size(); ++i) {
    const char16_t a = text[at + i];
    const char16_t b = needle[i];
    if (how.match_case ? a != b : FoldCase(a) != FoldCase(b)) return false;
  }
  if (!how.whole_word) return true;
  // Boundaries are tested against the whole text, not the window, so a match at window_begin is
  // not a whole word when the character before it is a letter.
  const bool starts_word = at == 0 || !IsWordChar(text[at - 1]);
  const size_t end = at + needle.size();
  const bool ends_word = end >= text.size() || !IsWordChar(text[end]);
  return starts_word && ends_word;
}

}  // namespace

char16_t FoldCase(char16_t c) noexcept {
  if (c >= u'A' && c <= u'Z') return c - u'A' + u'a';
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

std::optional<size_t> FindInText(std::u16string_view text, std::u16string_view needle,
                                 size_t window_begin, size_t window_end, TextSearch how) {
  window_end = std::min(window_end, text.size());
  if (needle.empty() || window_begin >= window_end || window_end - window_begin < needle.size()) {
    return std::nullopt;
  }
  const size_t last = window_end - needle.size();
  if (how.backward) {
    // Counting down from last + 1 visits last down to window_begin without wrapping when
    // window_begin is 0; e.g. window [0, 5) with a 2-character needle tries 3, 2, 1, 0.
    for (size_t at = last + 1; at-- > window_begin;) {
      if (MatchesAt(text, needle, at, how)) return at;
    }
    return std::nullopt;
  }
  for (size_t at = window_begin; at <= last; ++at) {
    if (MatchesAt(text, needle, at, how)) return at;
  }
  return std::nullopt;
}

}  // namespace standin::page
