/*
 * Parses the host part of a URL and appends its canonical form to out. ParseSpecialHost handles
 * hosts of special schemes: a bracketed IPv6 address, a plain ASCII domain sorted by one table
 * lookup per byte, or, when '%' or non-ASCII bytes occur, a percent-decoded domain sent through
 * idna::DomainToAscii. FinishDomain then turns any domain whose last label is numeric into a
 * dotted IPv4 address, or rejects it. ParseOpaqueHost serves other schemes by rejecting forbidden
 * code points and percent-encoding the rest. On kNone, out may keep bytes already appended.
 */
#include "url/host_parser.h"

#include "url/idna.h"
#include "url/percent_encoding.h"

namespace url {

namespace {

// Byte classes for a domain that needs no decoding: kUpper bytes are lowered, kForbidden fail the
// parse, kComplex ('%' and non-ASCII) send it the long way.
// kDot marks where labels start.
enum HostByte : std::uint8_t { kUpper = 1, kForbidden = 2, kComplex = 4, kDot = 8 };

// Every branch assigns rather than ORs, so each byte holds at most one class and can be tested
// with a single mask. Lower-case letters, digits, '-' and other allowed punctuation stay 0, and
// the scanner skips them.
constexpr std::array<std::uint8_t, 256> MakeHostTable() noexcept {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    if (c <= 0x20 || c == 0x7F) {
      table[c] = kForbidden;
    } else if (c >= 0x80) {
      table[c] = kComplex;
    } else if (c >= 'A' && c <= 'Z') {
      table[c] = kUpper;
    }
  }
  for (const char c : std::string_view("#/:<>?@[\\]^|")) {
    table[static_cast<unsigned char>(c)] = kForbidden;
  }
  table['%'] = kComplex;
  table['.'] = kDot;
  return table;
}

constexpr std::array<std::uint8_t, 256> kHostTable = MakeHostTable();

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Forbidden host code points (the opaque-host rule; '%' is allowed there).
bool IsForbiddenHostCodePoint(unsigned char c) noexcept {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool IsForbiddenDomainCodePoint(unsigned char c) noexcept {
  // Below 0x80, kComplex marks only '%', so a '%' left after decoding is rejected too. Bytes at or
  // above 0x80 always pass this check.
  return c < 0x80 && (kHostTable[c] & (kForbidden | kComplex)) != 0;
}

// Above every valid part: marks a number that overflowed.
constexpr std::uint64_t kTooBig = std::uint64_t{1} << 33;

// The IPv4 number parser. Values that do not fit are reported as kTooBig.
bool ParseIPv4Number(std::string_view input, std::uint64_t* value) noexcept {
  // An empty part fails, which rejects "1..2". A "0x" prefix selects hex and a leading '0' on a
  // longer part selects octal, so "0x" alone reads as 0 and "010" reads as 8.
  if (input.empty()) return false;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t result = 0;
  for (const char c : input) {
    const int digit = HexValue(static_cast<unsigned char>(c));
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return false;
    // The value stops growing once it reaches kTooBig and is clamped there. Below 2^33, times 16
    // plus 15 still fits in 64 bits, so a long part cannot overflow.
    if (result < kTooBig) result = result * radix + static_cast<unsigned>(digit);
    if (result > kTooBig) result = kTooBig;
  }
  *value = result;
  return true;
}

// The checks after domain to ASCII: no forbidden code point (unless already checked), and a
// domain whose last label is a number must be an IPv4 address.
HostType FinishDomain(std::string& out, std::size_t begin, bool checked) {
  const std::string_view domain(out.data() + begin, out.size() - begin);
  if (domain.empty()) return HostType::kNone;
  // checked is true only when the caller's table pass already ruled out forbidden bytes. After
  // decoding, the scan is needed, so "%2F" fails here as '/'.
  if (!checked) {
    for (const char c : domain) {
      if (IsForbiddenDomainCodePoint(static_cast<unsigned char>(c))) return HostType::kNone;
    }
  }
  // A numeric last label that is not a valid IPv4 address fails the whole host rather than staying
  // a domain. For example, "a.1" fails on the part "a".
  if (!EndsInNumber(domain)) return HostType::kDomain;
  std::uint32_t address = 0;
  if (!ParseIPv4(domain, &address)) return HostType::kNone;
  out.resize(begin);
  AppendIPv4(address, out);
  return HostType::kIPv4;
}

}  // namespace

bool EndsInNumber(std::string_view domain) noexcept {
  // One trailing dot is ignored, so "1.2.3.4." ends in a number; a lone "." does not.
  if (!domain.empty() && domain.back() == '.') {
    domain.remove_suffix(1);
    if (domain.empty()) return false;
  }
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty() || !IsDigit(last[0])) return false;
  bool all_digits = true;
  for (const char c : last) all_digits = all_digits && IsDigit(c);
  if (all_digits) return true;
  // A label that starts with a digit but is not all digits counts only as "0x" plus hex digits. So
  // "0x" counts as a number, and "1a" does not.
  if (last.size() < 2 || last[0] != '0' || (last[1] != 'x' && last[1] != 'X')) return false;
  for (const char c : last.substr(2)) {
    if (HexValue(static_cast<unsigned char>(c)) < 0) return false;
  }
  return true;
}

bool ParseIPv4(std::string_view input, std::uint32_t* address) noexcept {
  std::uint64_t numbers[4] = {};
  std::size_t count = 0;
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const std::string_view part =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Checked before each parse, so a fifth part fails and the index stays inside the four-element
    // array.
    if (count == 4) return false;
    if (!ParseIPv4Number(part, &numbers[count])) return false;
    ++count;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // Every part except the last must fit one octet. The last part fills the remaining bytes, so it
  // must be below 256^(5 - count): 2^32 for one part, 2^24 for two, 2^16 for three. A clamped
  // kTooBig always exceeds these limits.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return false;
  }
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return false;
  std::uint64_t result = last;
  // Leading parts fill the top bytes in order, and the last part is added at the bottom. For
  // example, "192.168.257" gives 192<<24 + 168<<16 + 257, which is 192.168.1.1.
  for (std::size_t i = 0; i + 1 < count; ++i) result += numbers[i] << (8 * (3 - i));
  *address = static_cast<std::uint32_t>(result);
  return true;
}

bool ParseIPv6(std::string_view input, std::array<std::uint16_t, 8>* result) noexcept {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  int compress = -1;
  std::size_t p = 0;
  const std::size_t n = input.size();
  auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return false;
    p += 2;
    ++piece;
    compress = static_cast<int>(piece);
  }
  while (at(p) != -1) {
    if (piece == 8) return false;
    if (at(p) == ':') {
      // Only one "::" is allowed, so ":::" and "1::2::3" fail.
      if (compress >= 0) return false;
      ++p;
      ++piece;
      compress = static_cast<int>(piece);
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits are read per piece. A fifth digit leaves p on a hex digit, and the
    // ':'-or-end check below then fails "12345".
    while (length < 4 && at(p) != -1 && HexValue(static_cast<unsigned char>(at(p))) >= 0) {
      value = value * 16 + static_cast<unsigned>(HexValue(static_cast<unsigned char>(at(p))));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return false;
      // Rewinds over the digits read as hex so they are read again as the first decimal number.
      // The embedded address needs two free pieces, hence piece may be at most 6.
      p -= length;
      if (piece > 6) return false;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return false;
          }
        }
        if (at(p) == -1 || !IsDigit(static_cast<char>(at(p)))) return false;
        while (at(p) != -1 && IsDigit(static_cast<char>(at(p)))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return false;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return false;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return false;
      break;
    }
    // A ':' must be followed by more input, so "1:" fails. Any other byte after the digits also
    // fails.
    if (at(p) == ':') {
      ++p;
      if (at(p) == -1) return false;
    } else if (at(p) != -1) {
      return false;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  // The pieces written after compress move to the end of the array and zeros fill the gap, so
  // "1::2" becomes 1,0,0,0,0,0,0,2. Without "::", exactly eight pieces are required.
  if (compress >= 0) {
    std::size_t swaps = piece - static_cast<std::size_t>(compress);
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[static_cast<std::size_t>(compress) + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return false;
  }
  *result = address;
  return true;
}

void AppendIPv4(std::uint32_t address, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned octet = (address >> shift) & 0xFF;
    if (octet >= 100) out.push_back(static_cast<char>('0' + octet / 100));
    if (octet >= 10) out.push_back(static_cast<char>('0' + octet / 10 % 10));
    out.push_back(static_cast<char>('0' + octet % 10));
    if (shift > 0) out.push_back('.');
  }
}

void AppendIPv6(const std::array<std::uint16_t, 8>& address, std::string& out) {
  // The first longest run of two or more zero pieces is compressed.
  int compress = -1;
  // Starting best at 1 means only runs of two or more zero pieces are compressed. The strict '>'
  // keeps the first of two equal runs: 1,0,0,2,0,0,3,4 writes "[1::2:0:0:3:4]".
  int best = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('[');
  bool ignore_zero = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // The piece before has already written its ':', so one more ':' makes "::"; at index 0 both
      // colons are needed. A run that reaches the end gives "[1::]".
      out.append(i == 0 ? "::" : ":");
      ignore_zero = true;
      continue;
    }
    const unsigned v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (v >> shift) & 15;
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
}

HostType ParseSpecialHost(std::string_view input, std::string& out) {
  // front() is read unchecked, so input must not be empty. "[]" reaches ParseIPv6 as empty input
  // and fails there with zero pieces.
  if (input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return HostType::kNone;
    std::array<std::uint16_t, 8> address{};
    if (!ParseIPv6(input.substr(1, input.size() - 2), &address)) return HostType::kNone;
    AppendIPv6(address, out);
    return HostType::kIPv6;
  }
  // Copy, then lower-case in place and classify every byte in one pass.
  const std::size_t begin = out.size();
  const std::size_t n = input.size();
  out.append(input);
  // host points into out's buffer, so it is used only before FinishDomain or the slow path resizes
  // out. Only kUpper bytes are lowered, by setting bit 0x20.
  char* host = out.data() + begin;
  std::uint8_t seen = 0;
  std::size_t label_start = 0;
  std::size_t previous_label_start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(host[i]);
    const std::uint8_t bits = kHostTable[c];
    if (bits == 0) continue;
    seen |= bits;
    if ((bits & kUpper) != 0) {
      host[i] = static_cast<char>(c | 0x20);
    } else if ((bits & kDot) != 0) {
      previous_label_start = label_start;
      label_start = i + 1;
    }
  }
  // A forbidden byte is not final when non-ASCII follows: a combining mark may compose with it
  // ("<" U+0338 is U+226E).
  if ((seen & kComplex) == 0) {
    if ((seen & kForbidden) != 0) return HostType::kNone;
    // Only a last label (before one trailing dot) that starts with a digit can be a number.
    const std::size_t last = host[n - 1] == '.' ? previous_label_start : label_start;
    // A last label that starts with a non-digit cannot be a number, so the domain is returned at
    // once. Otherwise FinishDomain runs without rescanning for forbidden bytes.
    if (last >= n || !IsDigit(host[last])) return HostType::kDomain;
    return FinishDomain(out, begin, true);
  }

  // Percent-decode; an ASCII result is only lower-cased, anything else goes through IDNA.
  out.resize(begin);
  // Decoding starts over from the raw input. An ASCII result is only lower-cased, so "EX%41mple"
  // becomes "example"; any non-ASCII byte sends the whole domain through IDNA.
  std::string decoded;
  AppendPercentDecoded(input, decoded);
  bool ascii = true;
  for (const char c : decoded) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    for (const char c : decoded) {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c);
    }
  } else if (!idna::DomainToAscii(decoded, out)) {
    return HostType::kNone;
  }
  return FinishDomain(out, begin, false);
}

HostType ParseOpaqueHost(std::string_view input, std::string& out) {
  if (input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return HostType::kNone;
    std::array<std::uint16_t, 8> address{};
    if (!ParseIPv6(input.substr(1, input.size() - 2), &address)) return HostType::kNone;
    AppendIPv6(address, out);
    return HostType::kIPv6;
  }
  // Unlike domains, '%' and non-ASCII bytes pass here. Case is kept, because nothing on this path
  // lowers bytes.
  for (const char c : input) {
    if (IsForbiddenHostCodePoint(static_cast<unsigned char>(c))) return HostType::kNone;
  }
  AppendPercentEncoded(input, EncodeSet::kC0Control, out);
  return HostType::kOpaque;
}

}  // namespace url
