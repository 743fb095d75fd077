/*
 * Builds the mailto fallback by percent-encoding the page address as UTF-8, and maps
 * MAPISendDocuments' result codes to outcomes.
 */
#include "embedding/page_mail.h"

#include <cstdint>

namespace embedding {
namespace {

bool IsUnreserved(char16_t c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'-' || c == u'.' || c == u'_' || c == u'~';
}

// Writes one byte as "%" and two uppercase hex digits: 0x2F becomes "%2F".
void AppendByte(std::u16string& out, std::uint32_t byte) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  out += u'%';
  out += kHex[(byte >> 4) & 15];
  out += kHex[byte & 15];
}

// U+00E9 gives the bytes 0xC3 0xA9 and so "%C3%A9"; code points from surrogate pairs, 0x10000 and
// above, take the four-byte form.
void AppendUtf8(std::u16string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    AppendByte(out, code_point);
  } else if (code_point < 0x800) {
    AppendByte(out, 0xC0 | (code_point >> 6));
    AppendByte(out, 0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    AppendByte(out, 0xE0 | (code_point >> 12));
    AppendByte(out, 0x80 | ((code_point >> 6) & 0x3F));
    AppendByte(out, 0x80 | (code_point & 0x3F));
  } else {
    AppendByte(out, 0xF0 | (code_point >> 18));
    AppendByte(out, 0x80 | ((code_point >> 12) & 0x3F));
    AppendByte(out, 0x80 | ((code_point >> 6) & 0x3F));
    AppendByte(out, 0x80 | (code_point & 0x3F));
  }
}

}  // namespace

MailOutcome ClassifySendDocumentsResult(std::uint32_t result) noexcept {
  constexpr std::uint32_t kSuccess = 0;
  constexpr std::uint32_t kUserAbort = 1;
  constexpr std::uint32_t kNotSupported = 26;
  if (result == kSuccess || result == kUserAbort) return MailOutcome::kHandedOver;
  if (result == kNotSupported) return MailOutcome::kUnavailable;
  return MailOutcome::kFailed;
}

std::u16string PercentEncodeComponent(std::u16string_view text) {
  constexpr std::uint32_t kReplacement = 0xFFFD;
  std::u16string out;
  // Three units per input unit fits single-byte characters; a unit of U+0800 or above takes nine,
  // a pair twelve, and the string then grows on its own.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsUnreserved(c)) {
      out += c;
      continue;
    }
    std::uint32_t code_point = c;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate joins the next unit only when that one is low: D83D DE00 gives 0x1F600
      // and four bytes; otherwise it becomes U+FFFD and the next unit is encoded on its own.
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        code_point = 0x10000 + ((static_cast<std::uint32_t>(c) - 0xD800) << 10) +
                     (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00);
        ++i;
      } else {
        code_point = kReplacement;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      code_point = kReplacement;
    }
    AppendUtf8(out, code_point);
  }
  return out;
}

std::u16string PageMailtoUrl(std::u16string_view page_address) {
  // The subject is written already encoded; only the address is encoded, so an "&" or "=" in it
  // stays part of the body.
  return u"mailto:?subject=From%20Browser&body=" + PercentEncodeComponent(page_address);
}

}  // namespace embedding
