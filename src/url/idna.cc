/*
 * Converts a domain to ASCII by the UTS #46 processing steps, in a fixed order. Each code point is
 * mapped through the IDNA table, the result is normalized to NFC and split at '.', labels with the
 * "xn--" prefix are punycode-decoded, and every label must pass LabelIsValid. If any label holds a
 * right-to-left code point, all labels must also pass SatisfiesBidiRule. ASCII labels are then
 * copied and the rest re-encoded as "xn--" plus punycode; on false, out may keep a partial result.
 */
#include "url/idna.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "url/punycode.h"
#include "url/unicode_normalization.h"
#include "url/unicode_tables.h"
#include "url/utf.h"

namespace url::idna {

namespace {

using unicode::BidiClass;
using unicode::IdnaStatus;
using unicode::JoiningType;

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr std::uint8_t kViramaCombiningClass = 9;

bool IsAscii(std::u32string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
}

bool StartsWithAcePrefix(std::u32string_view label) noexcept {
  return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' &&
         label[3] == '-';
}

// Processing step 1: the mapping. False when a code point is disallowed.
bool MapDomain(std::string_view domain, std::u32string& out) {
  std::size_t pos = 0;
  while (pos < domain.size()) {
    const char32_t cp = utf::DecodeOne(domain, &pos);
    const unicode::IdnaMapping m = unicode::LookupIdna(cp);
    // Ignored code points vanish, so a domain made only of them maps to an empty string.
    switch (m.status) {
      case IdnaStatus::kValid:
        out.push_back(cp);
        break;
      case IdnaStatus::kIgnored:
        break;
      case IdnaStatus::kMapped:
        // A mapping to one code point uses single; a longer mapping uses sequence.
        if (m.sequence.empty()) {
          out.push_back(m.single);
        } else {
          out.append(m.sequence.begin(), m.sequence.end());
        }
        break;
      case IdnaStatus::kDisallowed:
        return false;
    }
  }
  return true;
}

// The CONTEXTJ rules of RFC 5892 for the joiners at label[i].
bool JoinerAllowed(std::u32string_view label, std::size_t i) {
  // A virama (canonical combining class 9) just before either joiner allows it. Otherwise ZWJ
  // always fails, and ZWNJ needs the joining context below.
  if (i > 0 && unicode::LookupProperties(label[i - 1]).combining_class == kViramaCombiningClass) {
    return true;
  }
  if (label[i] == kZeroWidthJoiner) return false;
  // ZWNJ: (Joining_Type:{L,D})(Joining_Type:T)* ZWNJ (Joining_Type:T)*(Joining_Type:{R,D})
  bool before = false;
  // Each side skips transparent (T) code points: the nearest one before must be L or D, and the
  // nearest one after must be R or D. Without a virama, a joiner at either end of the label fails.
  for (std::size_t j = i; j-- > 0;) {
    const JoiningType jt = unicode::LookupProperties(label[j]).joining;
    if (jt == JoiningType::kT) continue;
    before = jt == JoiningType::kL || jt == JoiningType::kD;
    break;
  }
  if (!before) return false;
  for (std::size_t j = i + 1; j < label.size(); ++j) {
    const JoiningType jt = unicode::LookupProperties(label[j]).joining;
    if (jt == JoiningType::kT) continue;
    return jt == JoiningType::kR || jt == JoiningType::kD;
  }
  return false;
}

// The validity criteria of UTS #46 section 4.1 (nontransitional; hyphen checks off).
bool LabelIsValid(std::u32string_view label, bool from_punycode) {
  // Empty labels, from "a..b" or a trailing dot, pass and are written out empty.
  if (label.empty()) return true;
  // Decoded labels skipped mapping, so they must already be NFC and hold only code points the
  // table marks valid.
  if (from_punycode && !unicode::IsNfc(label)) return false;
  // Without CheckHyphens a label must still not look like an ACE label.
  if (StartsWithAcePrefix(label)) return false;
  if (unicode::LookupProperties(label[0]).is_mark) return false;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char32_t cp = label[i];
    // Labels were split at '.', so only a decoded label can contain one.
    if (cp == '.') return false;
    if (from_punycode && unicode::LookupIdna(cp).status != IdnaStatus::kValid) return false;
    if ((cp == kZeroWidthNonJoiner || cp == kZeroWidthJoiner) && !JoinerAllowed(label, i)) {
      return false;
    }
  }
  return true;
}

bool IsRtl(BidiClass c) noexcept {
  return c == BidiClass::kR || c == BidiClass::kAL || c == BidiClass::kAN;
}

// The six conditions of RFC 5893 section 2 for one label of a bidi domain name.
bool SatisfiesBidiRule(std::u32string_view label) {
  if (label.empty()) return true;
  // The first code point sets the direction: R or AL makes the label RTL, L makes it LTR, and
  // anything else fails. So in a bidi domain a label starting with a digit (class EN) fails.
  const BidiClass first = unicode::LookupProperties(label[0]).bidi;
  const bool rtl = first == BidiClass::kR || first == BidiClass::kAL;
  if (!rtl && first != BidiClass::kL) return false;
  // The last character that is not NSM.
  std::size_t end = label.size();
  while (end > 0 && unicode::LookupProperties(label[end - 1]).bidi == BidiClass::kNSM) --end;
  if (end == 0) return false;
  const BidiClass last = unicode::LookupProperties(label[end - 1]).bidi;
  bool has_en = false;
  bool has_an = false;
  // AN, R and AL are allowed only in RTL labels, and L only in LTR labels. EN, ES, CS, ET, ON, BN
  // and NSM fit both, and any other class fails.
  for (const char32_t cp : label) {
    const BidiClass c = unicode::LookupProperties(cp).bidi;
    switch (c) {
      case BidiClass::kEN:
        has_en = true;
        break;
      case BidiClass::kAN:
        has_an = true;
        if (!rtl) return false;
        break;
      case BidiClass::kES:
      case BidiClass::kCS:
      case BidiClass::kET:
      case BidiClass::kON:
      case BidiClass::kBN:
      case BidiClass::kNSM:
        break;
      case BidiClass::kR:
      case BidiClass::kAL:
        if (!rtl) return false;
        break;
      case BidiClass::kL:
        if (rtl) return false;
        break;
      default:
        return false;
    }
  }
  // An RTL label may not mix EN and AN digits, and must end, ignoring trailing NSM, in R, AL, EN
  // or AN.
  if (rtl) {
    if (has_en && has_an) return false;
    return last == BidiClass::kR || last == BidiClass::kAL || last == BidiClass::kEN ||
           last == BidiClass::kAN;
  }
  return last == BidiClass::kL || last == BidiClass::kEN;
}

}  // namespace

bool DomainToAscii(std::string_view domain, std::string& out) {
  std::u32string mapped;
  mapped.reserve(domain.size());
  if (!MapDomain(domain, mapped)) return false;
  // Splitting happens after mapping and NFC, so dots produced by mapping also separate labels.
  const std::u32string normalized = unicode::ToNfc(mapped);

  // Processing step 4: each label, with ACE labels decoded.
  std::vector<std::u32string> labels;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = normalized.find(U'.', start);
    const std::u32string_view label =
        std::u32string_view(normalized)
            .substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
    if (StartsWithAcePrefix(label)) {
      if (!IsAscii(label)) return false;
      std::string ascii(label.begin() + 4, label.end());
      std::u32string decoded;
      if (!punycode::Decode(ascii, decoded)) return false;
      // A punycode label that decodes to nothing or to pure ASCII fails.
      if (decoded.empty() || IsAscii(decoded)) return false;
      if (!LabelIsValid(decoded, true)) return false;
      labels.push_back(std::move(decoded));
    } else {
      if (!LabelIsValid(label, false)) return false;
      labels.emplace_back(label);
    }
    if (dot == std::u32string::npos) break;
    start = dot + 1;
  }

  // Right-to-left means class R, AL or AN. One such code point anywhere puts every label, ASCII
  // ones included, under the bidi rule.
  const bool bidi_domain = std::any_of(labels.begin(), labels.end(), [](const auto& label) {
    return std::any_of(label.begin(), label.end(),
                       [](char32_t cp) { return IsRtl(unicode::LookupProperties(cp).bidi); });
  });
  if (bidi_domain) {
    for (const auto& label : labels) {
      if (!SatisfiesBidiRule(label)) return false;
    }
  }

  const std::size_t begin = out.size();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) out.push_back('.');
    const std::u32string& label = labels[i];
    if (IsAscii(label)) {
      for (const char32_t cp : label) out.push_back(static_cast<char>(cp));
    } else {
      out.append("xn--");
      if (!punycode::Encode(label, out)) return false;
    }
  }
  // Appending nothing counts as failure. A domain that maps to an empty string gives one empty
  // label and therefore fails.
  return out.size() > begin;
}

}  // namespace url::idna
