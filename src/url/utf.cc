/*
 * Decodes UTF-8 one code point at a time, checking each sequence against the well-formed byte
 * ranges, and encodes code points back to UTF-8. The three whole-string conversions are built on
 * those two steps. SequenceLength decides whether a sequence is valid and how many bytes one
 * U+FFFD covers, DecodeOne turns that into a code point and advances the caller's position, and
 * AppendUtf8 writes the bytes. Utf16ToUtf8 pairs surrogates itself before encoding.
 */
#include "url/utf.h"

namespace url::utf {

namespace {

bool InRange(unsigned char c, unsigned char low, unsigned char high) noexcept {
  return c >= low && c <= high;
}

}  // namespace

// text must not be empty, since text[0] is read unchecked.
std::size_t SequenceLength(std::string_view text, std::size_t* ill_formed_length) noexcept {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  std::size_t needed = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // The lead byte fixes how many continuation bytes follow. E0 narrows the first continuation to
  // A0..BF to refuse overlong forms, ED caps it at 9F to refuse surrogates, F0 needs 90 or more
  // and F4 at most 8F to stay within U+10000..U+10FFFF. C0, C1, F5..FF and stray continuation
  // bytes reach the else branch and cost one byte each.
  if (InRange(lead, 0xC2, 0xDF)) {
    needed = 1;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    needed = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    needed = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    *ill_formed_length = 1;
    return 0;
  }
  for (std::size_t i = 1; i <= needed; ++i) {
    // A missing or out-of-range continuation at index i means the i bytes already seen are the
    // maximal subpart, so one U+FFFD covers them. For example, E2 82 41 gives 2, and 41 is decoded
    // on its own next.
    if (i >= text.size() || !InRange(static_cast<unsigned char>(text[i]), low, high)) {
      *ill_formed_length = i;
      return 0;
    }
    // Only the first continuation byte has a narrowed range; every later one is 80..BF.
    low = 0x80;
    high = 0xBF;
  }
  return needed + 1;
}

char32_t DecodeOne(std::string_view text, std::size_t* pos) noexcept {
  const std::string_view rest = text.substr(*pos);
  std::size_t bad = 0;
  const std::size_t length = SequenceLength(rest, &bad);
  if (length == 0) {
    *pos += bad;
    return kReplacementCharacter;
  }
  *pos += length;
  const auto b0 = static_cast<unsigned char>(rest[0]);
  if (length == 1) return b0;
  // The lead byte keeps its low 7 - length bits: mask 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  char32_t cp = b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    cp = (cp << 6) | (static_cast<unsigned char>(rest[i]) & 0x3F);
  }
  return cp;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u32string Utf8ToUtf32(std::string_view text) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count bounds the output length.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(DecodeOne(text, &pos));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate directly followed by a low one forms one code point. For example, D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacementCharacter;
    }
    AppendUtf8(cp, out);
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = DecodeOne(text, &pos);
    // Code points from 0x10000 up split into a surrogate pair, the reverse of Utf16ToUtf8.
    // DecodeOne never yields surrogate values (ED caps them), so every other value fits one unit.
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace url::utf
