// Punycode encoding and decoding of domain labels.
#include "url/punycode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace {

// RFC 3492's sample algorithms written out directly (a walk of the label per code point, an
// insertion per decoded code point): slow, plainly right, the yardstick for the library's
// counting forms.
namespace reference {

// RFC 3492's Punycode parameters; kMax is the limit every 32-bit sum and product is checked
// against.
constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// The first delta is divided by kDamp and later ones by 2, then delta/points is added. Each
// division by 35 while delta exceeds 455 adds 36 to k. For example, a first delta of 745 gives 1,
// then 2, and so returns 36·2/40 = 1.
std::uint32_t Adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  for (; delta > ((kBase - kTMin) * kTMax) / 2; k += kBase) delta /= kBase - kTMin;
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// The threshold clamps k minus bias to 1..26; with bias 72, k = 36 gives 1 and k = 108 gives 26.
std::uint32_t T(std::uint32_t k, std::uint32_t bias) {
  return k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
}

// Digit values 0..25 map to a..z, and 26..35 map to 0..9.
char Digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); }

// Appends the basic code points (below 0x80) to out without clearing it, then a '-' when there
// were any. Each round scans the whole label for the smallest code point m not yet handled and
// emits a delta for each of its occurrences. Returns false when delta would overflow 32 bits.
bool Encode(std::u32string_view input, std::string& out) {
  std::uint32_t n = 0x80, delta = 0, bias = 72, b = 0;
  for (const char32_t c : input) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++b;
    }
  }
  if (b > 0) out.push_back('-');
  for (std::uint32_t h = b; h < input.size(); ++delta, ++n) {
    char32_t m = kMax;
    for (const char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    // (m − n)·(h + 1) must fit in what is left of delta's range.
    if (m - n > (kMax - delta) / (h + 1)) return false;
    delta += (m - n) * (h + 1);
    n = m;
    for (const char32_t c : input) {
      // Every smaller code point bumps delta, and a wrap to zero is the overflow.
      if (c < n && ++delta == 0) return false;
      if (c != n) continue;
      std::uint32_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = T(k, bias);
        if (q < t) break;
        out.push_back(Digit(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      out.push_back(Digit(q));
      // Only the first non-basic code point uses the damped adaptation.
      bias = Adapt(delta, h + 1, h == b);
      delta = 0;
      ++h;
    }
  }
  return true;
}

// Clears out and copies everything before the last '-' as basic code points, refusing bytes of
// 0x80 or above. It then reads variable-length numbers, each giving one insertion.
bool Decode(std::string_view input, std::u32string& out) {
  out.clear();
  // With no '-' there is no basic part. A leading '-' also gives b = 0, so that '-' is read as a
  // digit and fails.
  std::size_t b = input.rfind('-');
  if (b == std::string_view::npos) b = 0;
  for (std::size_t j = 0; j < b; ++j) {
    if (static_cast<unsigned char>(input[j]) >= 0x80) return false;
    out.push_back(static_cast<unsigned char>(input[j]));
  }
  std::uint32_t n = 0x80, i = 0, bias = 72;
  for (std::size_t in = b > 0 ? b + 1 : 0; in < input.size(); ++i) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return false;
      const char c = input[in++];
      const std::uint32_t d = c >= '0' && c <= '9'   ? c - '0' + 26
                              : c >= 'a' && c <= 'z' ? c - 'a'
                              : c >= 'A' && c <= 'Z' ? c - 'A'
                                                     : kBase;
      // A character that is not a letter or digit maps to kBase and fails, and d·w must fit before
      // it is added.
      if (d >= kBase || d > (kMax - i) / w) return false;
      i += d * w;
      const std::uint32_t t = T(k, bias);
      if (d < t) break;
      // w grows only while multiplying it by 36 − t stays within 32 bits.
      if (w > kMax / (kBase - t)) return false;
      w *= kBase - t;
    }
    // i counts over out.size() + 1 slots. For "tda", i = 19 + 3·35 + 0 = 124 in one slot, so n =
    // 0x80 + 124 = 0xFC, inserted at 0.
    const auto count = static_cast<std::uint32_t>(out.size() + 1);
    bias = Adapt(i - old_i, count, old_i == 0);
    // n must stay within 32 bits, and the result must not pass 0x10FFFF.
    if (i / count > kMax - n) return false;
    n += i / count;
    i %= count;
    if (n > 0x10FFFF) return false;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
  }
  return true;
}

}  // namespace reference

TEST(PunycodeTest, EncodesAndDecodesLabels) {
  const struct {
    std::u32string_view label;
    std::string_view encoded;
  } cases[] = {
      {U"b\u00FCcher", "bcher-kva"},
      {U"m\u00FCnchen", "mnchen-3ya"},
      {U"\u00FC", "tda"},
      {U"\u00DF", "zca"},
      {U"\u2603", "n3h"},
      {U"\u03C0\u03B1\u03C1\u03AC\u03B4\u03B5\u03B9\u03B3\u03BC\u03B1", "hxajbheg2az3al"},
      {U"\U0001F600", "e28h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    std::string encoded;
    ASSERT_TRUE(url::punycode::Encode(c.label, encoded));
    EXPECT_EQ(encoded, c.encoded);
    std::u32string decoded;
    ASSERT_TRUE(url::punycode::Decode(c.encoded, decoded));
    EXPECT_EQ(decoded, c.label);
  }
}

TEST(PunycodeTest, RejectsMalformedInput) {
  const std::string_view cases[] = {
      "ab-c!",           // not a digit
      "-abc",            // a leading delimiter leaves digits that are not digits
      "99999999999999",  // overflow
      "a\xC3\xA9-b",     // non-ASCII basic code point
      "kva9",            // ends inside a number
  };
  for (const std::string_view input : cases) {
    SCOPED_TRACE(input);
    std::u32string decoded;
    EXPECT_FALSE(url::punycode::Decode(input, decoded));
  }
}

// Random labels (few or many distinct code points, with and without basic ones) and random digit
// strings: the library agrees with the direct algorithm on every output and every refusal.
TEST(PunycodeTest, AgreesWithTheDirectAlgorithm) {
  // A fixed seed makes all 600 rounds the same on every run.
  std::mt19937 random(20261216);
  const char32_t alphabets[][6] = {
      {U'a', U'\u00FC', U'\u00E9', U'-', U'\u4E00', U'z'},
      {U'\u0430', U'\u0431', U'\u0432', U'\u0433', U'\u0434', U'\u0435'},
      {U'\U0001F600', U'\u00DF', U'1', U'\uFFFF', U'\u0080', U'\U0010FFFF'},
  };
  for (int round = 0; round < 600; ++round) {
    std::u32string label;
    const std::size_t length = 1 + random() % 40;
    for (std::size_t i = 0; i < length; ++i) {
      // Every third round draws from 0x80..0x207F, so most code points differ and each needs its
      // own encoding round. The other rounds repeat six symbols, some of them basic.
      if (round % 3 == 2) {
        label.push_back(static_cast<char32_t>(0x80 + random() % 0x2000));  // mostly distinct
      } else {
        label.push_back(alphabets[round % 3][random() % 6]);
      }
    }
    SCOPED_TRACE(round);
    std::string expected;
    std::string encoded;
    // Both encoders must agree on success and on output, and decoding the output must give the
    // label back.
    ASSERT_EQ(url::punycode::Encode(label, encoded), reference::Encode(label, expected));
    ASSERT_EQ(encoded, expected);
    std::u32string decoded;
    ASSERT_TRUE(url::punycode::Decode(encoded, decoded));
    EXPECT_EQ(decoded, label);

    // Random strings of 0 to 11 letters, digits and '-'. Both decoders must accept or refuse each
    // one alike, and give the same code points on acceptance.
    std::string digits(random() % 12, 'a');
    for (char& c : digits) c = "abcdefghijklmnopqrstuvwxyz0123456789-"[random() % 37];
    std::u32string want;
    std::u32string got;
    const bool want_ok = reference::Decode(digits, want);
    ASSERT_EQ(url::punycode::Decode(digits, got), want_ok) << digits;
    if (want_ok) {
      EXPECT_EQ(got, want) << digits;
    }
  }
}

}  // namespace
