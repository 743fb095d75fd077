/*
 * Parses URL text into a canonical serialization in `out` and a `Parsed` whose ranges index that
 * string. `ParseUrl` first tries `MatchCanonical`, which only checks an already canonical input
 * and writes nothing. Otherwise `ParseUrlFully` trims the input and runs `Parser`, a state
 * machine. Each of its methods handles one state, appends to `out_`, records ranges in `p_`, and
 * returns the result of the next state it calls. A path opens with `BeginPath`, and `EndPath`
 * fixes its range before any query or fragment is written. `Finish` always runs last on success.
 */
#include "url/url_parser.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "url/byte_scan.h"
#include "url/host_parser.h"
#include "url/percent_encoding.h"

namespace url {

namespace {

// `At` returns this past the end, so each state can compare the next byte with characters without
// its own bounds check; real bytes come back as 0..255 and never collide with it.
constexpr int kEof = -1;

// Byte classes of the parser's scanning loops.
enum CharBits : std::uint8_t {
  kSchemeChar = 1 << 0,     // ASCII alphanumeric, '+', '-', '.'
  kPathStop = 1 << 1,       // ends a run of bytes that a path copies as they are
  kAuthorityMark = 1 << 2,  // ends: '/', '?', '#', '\' (special); inside: '@', ':', '[', ']'
};

// Built at compile time, and a byte may carry several bits: '/' has both kPathStop and
// kAuthorityMark, '.' has kSchemeChar, and a byte in the path encode set has kPathStop.
constexpr std::array<std::uint8_t, 256> MakeCharTable() noexcept {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum || c == '+' || c == '-' || c == '.') table[c] |= kSchemeChar;
    if (InEncodeSet(static_cast<unsigned char>(c), EncodeSet::kPath) || c == '/' || c == '\\' ||
        c == '?' || c == '#') {
      table[c] |= kPathStop;
    }
    if (c == '/' || c == '?' || c == '#' || c == '\\' || c == '@' || c == ':' || c == '[' ||
        c == ']') {
      table[c] |= kAuthorityMark;
    }
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kCharTable = MakeCharTable();

// OR-ing 0x20 folds 'A'..'Z' onto 'a'..'z'; kEof stays -1 (since -1 | 0x20 is -1), so it is never
// a letter.
bool IsAsciiAlpha(int c) noexcept { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsAsciiDigit(int c) noexcept { return c >= '0' && c <= '9'; }
bool IsTabOrNewline(char c) noexcept { return c == '\t' || c == '\n' || c == '\r'; }

// Whether any byte of text is a tab, LF or CR: sixteen bytes at a time where SSE2 is there,
// eight otherwise.
bool HasTabOrNewline(std::string_view text) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)),
                                      _mm_cmpeq_epi8(v, cr));
    if (_mm_movemask_epi8(hits) != 0) return true;
  }
  // The overlapping reload only asks whether a match exists, so re-reading bytes is harmless. When
  // the length is an exact multiple of sixteen, i equals the size and the scalar loops below do
  // nothing.
  if (i < text.size() && text.size() >= 16) {
    // The last sixteen bytes, overlapping what was already looked at.
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + text.size() - 16));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)),
                                      _mm_cmpeq_epi8(v, cr));
    return _mm_movemask_epi8(hits) != 0;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  // XOR turns each byte equal to the pattern into zero, and the usual zero-byte test (x -
  // 0x01..01) & ~x & 0x80..80 is non-zero exactly when some byte of x is zero.
  auto has_byte = [](std::uint64_t word, std::uint64_t pattern) {
    const std::uint64_t x = word ^ pattern;
    return ((x - kOnes) & ~x & kHighs) != 0;
  };
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (has_byte(word, kOnes * '\t') || has_byte(word, kOnes * '\n') ||
        has_byte(word, kOnes * '\r')) {
      return true;
    }
  }
  for (; i < text.size(); ++i) {
    if (IsTabOrNewline(text[i])) return true;
  }
  return false;
}

// "." or "%2e", ASCII case-insensitive.
bool IsSingleDot(std::string_view s) noexcept {
  if (s.size() == 1) return s[0] == '.';
  // (s[2] | 0x20) accepts both "%2e" and "%2E".
  return s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e';
}

// "..", ".%2e", "%2e." or "%2e%2e", ASCII case-insensitive.
bool IsDoubleDot(std::string_view s) noexcept {
  // The length picks the spelling: 2 is "..", 4 has one encoded dot on either side, 6 has both
  // dots encoded.
  switch (s.size()) {
    case 2:
      return s[0] == '.' && s[1] == '.';
    case 4:
      return (s[0] == '.' && IsSingleDot(s.substr(1))) ||
             (IsSingleDot(s.substr(0, 3)) && s[3] == '.');
    case 6:
      return IsSingleDot(s.substr(0, 3)) && IsSingleDot(s.substr(3));
    default:
      return false;
  }
}

// Two code points: an ASCII letter and ':' or '|'.
bool IsWindowsDriveLetter(std::string_view s) noexcept {
  return s.size() == 2 && IsAsciiAlpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

// A drive letter followed by the end or by '/', '\', '?' or '#'.
bool StartsWithWindowsDriveLetter(std::string_view s) noexcept {
  if (s.size() < 2 || !IsWindowsDriveLetter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

class Parser {
 public:
  // The parser writes into the caller's `out` and `parsed` without owning them, and resets
  // `parsed` first. With a base, the base's scheme set wins over `schemes`.
  Parser(std::string_view input, const BaseUrl* base, SchemeSet schemes, std::string& out,
         Parsed& parsed)
      : in_(input), base_(base), out_(out), p_(parsed) {
    p_ = Parsed{};
    p_.scheme_set = base ? base->parsed.scheme_set : schemes;
  }

  bool Run();

 private:
  [[nodiscard]] int At(std::size_t i) const noexcept {
    return i < in_.size() ? static_cast<unsigned char>(in_[i]) : kEof;
  }
  [[nodiscard]] bool special() const noexcept { return IsSpecial(p_.scheme_type); }
  [[nodiscard]] int OutSize() const noexcept { return static_cast<int>(out_.size()); }
  // Component offsets index the base's spec; only callable when `base_` is non-null.
  [[nodiscard]] std::string_view BaseText(Component c) const noexcept {
    return base_->spec.substr(static_cast<std::size_t>(c.begin), static_cast<std::size_t>(c.len));
  }
  // A backslash separates segments only in special schemes; elsewhere it is an ordinary path byte.
  [[nodiscard]] bool IsSeparator(int c) const noexcept {
    return c == '/' || (c == '\\' && special());
  }

  bool SpecialAuthorityIgnoreSlashes(std::size_t pos);
  bool Authority(std::size_t pos);
  bool Relative(std::size_t pos);
  bool File(std::size_t pos);
  bool PathStart(std::size_t pos);
  bool Path(std::size_t pos);
  [[nodiscard]] bool DotSegmentAt(std::size_t pos) const noexcept;
  bool OpaquePath(std::size_t pos);
  bool QueryOrFragment(std::size_t pos);
  void Query(std::size_t pos);
  void Fragment(std::size_t pos);

  void CopyBaseScheme();
  void CopyBaseAuthority();
  void CopyBasePath();
  void CopyBaseQuery();
  void BeginPath() noexcept { path_begin_ = out_.size(); }
  // Records the path's range once it is complete (before a query or fragment is written).
  void EndPath() noexcept {
    // The first call wins: later calls from Query, Fragment or Finish leave the recorded range
    // alone, and an opaque path records its own range in OpaquePath.
    if (!p_.has_opaque_path && !p_.path.is_valid()) {
      p_.path = MakeRange(static_cast<int>(path_begin_), OutSize());
    }
  }
  void ShortenPath();
  bool AppendPort(std::string_view digits);
  void Finish();

  std::string_view in_;
  const BaseUrl* base_;
  std::string& out_;
  Parsed& p_;
  // Offset in `out_` where the current path starts; ShortenPath never cuts below it, and a path
  // equal to this offset is empty.
  std::size_t path_begin_ = 0;
};

bool Parser::Run() {
  // A scheme is an ASCII letter followed by letters, digits, '+', '-' or '.' and then ':'.
  std::size_t colon = 0;
  bool has_scheme = false;
  bool upper = false;
  // `upper` notes any upper-case letter so the lower-casing loop below runs only when needed; for
  // "HTTP:x" colon ends as 4.
  if (IsAsciiAlpha(At(0))) {
    colon = 1;
    while (colon < in_.size() &&
           (kCharTable[static_cast<unsigned char>(in_[colon])] & kSchemeChar) != 0) {
      upper = upper || (in_[colon] >= 'A' && in_[colon] <= 'Z');
      ++colon;
    }
    upper = upper || (in_[0] >= 'A' && in_[0] <= 'Z');
    // Without a ':' right after the scheme bytes, e.g. "a+b/c", nothing has been written yet and
    // the input is parsed again as relative.
    has_scheme = At(colon) == ':';
  }

  if (has_scheme) {
    // `out_` was cleared by ParseUrlFully, so the lower-cased scheme occupies [0, colon).
    out_.append(in_.data(), colon);
    if (upper) {
      for (std::size_t i = 0; i < colon; ++i) {
        if (out_[i] >= 'A' && out_[i] <= 'Z') out_[i] = static_cast<char>(out_[i] | 0x20);
      }
    }
    p_.scheme = MakeRange(0, static_cast<int>(colon));
    const std::string_view scheme(out_.data(), colon);
    out_.push_back(':');
    p_.scheme_type = ClassifyScheme(scheme, p_.scheme_set);
    const std::size_t pos = colon + 1;
    // A file scheme always goes to the file states, whatever the base is.
    if (p_.scheme_type == SchemeType::kFile) return File(pos);
    if (special()) {
      if (base_ && BaseText(base_->parsed.scheme) == scheme) {
        // Same special scheme as the base: "http:foo" is relative to it.
        if (At(pos) == '/' && At(pos + 1) == '/') return SpecialAuthorityIgnoreSlashes(pos + 2);
        return Relative(pos);
      }
      return SpecialAuthorityIgnoreSlashes(pos);
    }
    // For a non-special scheme, "//" opens an authority, a single '/' a hierarchical path, and
    // anything else, e.g. "mailto:x", an opaque path.
    if (At(pos) == '/') {
      if (At(pos + 1) == '/') return Authority(pos + 2);
      BeginPath();
      return Path(pos + 1);
    }
    return OpaquePath(pos);
  }

  if (!base_) return false;
  // A base with an opaque path accepts only a fragment-only input such as "#x", which keeps the
  // base's scheme, path and query.
  if (base_->parsed.has_opaque_path) {
    if (At(0) != '#') return false;
    CopyBaseScheme();
    p_.has_opaque_path = true;
    // The range is taken before the append, so it begins at the current end of `out_`.
    p_.path = MakeRange(OutSize(), OutSize() + base_->parsed.path.len);
    out_.append(BaseText(base_->parsed.path));
    CopyBaseQuery();
    Fragment(1);
    return true;
  }
  CopyBaseScheme();
  if (p_.scheme_type == SchemeType::kFile) return File(0);
  return Relative(0);
}

void Parser::CopyBaseScheme() {
  // `out_` is empty here, so the base's scheme range [0, len) is valid for the new string as well.
  out_.append(BaseText(base_->parsed.scheme));
  out_.push_back(':');
  p_.scheme = base_->parsed.scheme;
  p_.scheme_type = base_->parsed.scheme_type;
}

// Copies user name, password, host and port. The scheme is the base's, so offsets carry over.
void Parser::CopyBaseAuthority() {
  const Parsed& b = base_->parsed;
  // A base without a host contributes nothing, not even "//".
  if (!b.host.is_valid()) return;
  // Skipping "scheme:" copies "//userinfo@host:port" verbatim up to the base's path, so every
  // copied range keeps its offset.
  const std::size_t from = static_cast<std::size_t>(b.scheme.len) + 1;
  out_.append(base_->spec.substr(from, static_cast<std::size_t>(b.path.begin) - from));
  p_.username = b.username;
  p_.password = b.password;
  p_.host = b.host;
  p_.host_type = b.host_type;
  p_.port = b.port;
  p_.port_number = b.port_number;
}

void Parser::CopyBasePath() {
  // Marks the copied base path as the current path, so ShortenPath and Path can trim and extend
  // it.
  BeginPath();
  out_.append(BaseText(base_->parsed.path));
}

void Parser::CopyBaseQuery() {
  // The path range must be fixed before '?' is appended, or it would reach into the query.
  EndPath();
  if (!base_->parsed.query.is_valid()) return;
  out_.push_back('?');
  p_.query = MakeRange(OutSize(), OutSize() + base_->parsed.query.len);
  out_.append(BaseText(base_->parsed.query));
}

bool Parser::SpecialAuthorityIgnoreSlashes(std::size_t pos) {
  while (At(pos) == '/' || At(pos) == '\\') ++pos;
  return Authority(pos);
}

bool Parser::Authority(std::size_t pos) {
  out_.append("//");
  // One pass finds the end of the authority, its last '@', and the first ':' outside brackets
  // after that '@' (where the host ends).
  const bool is_special = special();
  const char* data = in_.data();
  const std::size_t size = in_.size();
  std::size_t end = pos;
  std::size_t at = std::string_view::npos;
  std::size_t colon = std::string_view::npos;
  bool inside_brackets = false;
  for (; end < size; ++end) {
    // SkipPlain moves `end` past bytes of no interest; the kAuthorityMark test below decides about
    // the byte where it stops.
    end = detail::SkipPlain<0, '/', '?', '#', '\\', '@', ':', '[', ']'>(data, size, end);
    if (end >= size) break;
    const auto c = static_cast<unsigned char>(data[end]);
    if ((kCharTable[c] & kAuthorityMark) == 0) continue;
    if (c == '@') {
      // A later '@' restarts the search for the port colon and the bracket state, so only the last
      // '@' counts: in "a:b@c@d:80" the user is "a", the password "b@c", the host "d" and the port
      // "80".
      at = end;
      colon = std::string_view::npos;
      inside_brackets = false;
    } else if (c == ':') {
      if (!inside_brackets && colon == std::string_view::npos) colon = end;
    } else if (c == '[') {
      inside_brackets = true;
    } else if (c == ']') {
      inside_brackets = false;
    } else if (c != '\\' || is_special) {
      break;
    }
  }

  // Everything before the last '@' is credentials: user name up to the first ':', then password.
  std::size_t host_start = pos;
  if (at != std::string_view::npos) {
    const std::string_view userinfo = in_.substr(pos, at - pos);
    const std::size_t user_colon = userinfo.find(':');
    const int user_begin = OutSize();
    AppendPercentEncoded(userinfo.substr(0, user_colon), EncodeSet::kUserinfo, out_);
    const Component username = MakeRange(user_begin, OutSize());
    Component password;
    // A password is recorded only when a byte follows the ':'; "user:@h" keeps just the user name.
    if (user_colon != std::string_view::npos && user_colon + 1 < userinfo.size()) {
      out_.push_back(':');
      const int pass_begin = OutSize();
      AppendPercentEncoded(userinfo.substr(user_colon + 1), EncodeSet::kUserinfo, out_);
      password = MakeRange(pass_begin, OutSize());
    }
    // When both parts encode to nothing, as in "@h" or ":@h", no '@' is written and no credentials
    // are recorded.
    if (OutSize() > user_begin) {
      out_.push_back('@');
      p_.username = username;
      p_.password = password;
    }
    host_start = at + 1;
    if (host_start == end) return false;
  }

  const std::size_t host_end = colon == std::string_view::npos ? end : colon;
  const std::string_view host = in_.substr(host_start, host_end - host_start);
  const int host_begin = OutSize();
  if (host.empty()) {
    if (special() || host_end < end) return false;
    p_.host_type = HostType::kEmpty;
  } else {
    // Both host parsers append the canonical host to `out_` and report kNone on failure.
    p_.host_type = special() ? ParseSpecialHost(host, out_) : ParseOpaqueHost(host, out_);
    if (p_.host_type == HostType::kNone) return false;
  }
  p_.host = MakeRange(host_begin, OutSize());
  if (host_end < end && !AppendPort(in_.substr(host_end + 1, end - host_end - 1))) return false;
  return PathStart(end);
}

bool Parser::AppendPort(std::string_view digits) {
  // The bound is checked after every digit, so the value never exceeds 655359 and cannot overflow.
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (!IsAsciiDigit(c)) return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return false;
  }
  if (digits.empty() || static_cast<int>(value) == DefaultPort(p_.scheme_type)) return true;
  out_.push_back(':');
  const int begin = OutSize();
  out_.append(std::to_string(value));
  p_.port = MakeRange(begin, OutSize());
  p_.port_number = static_cast<int>(value);
  return true;
}

bool Parser::Relative(std::size_t pos) {
  const int c = At(pos);
  // Two separators start a new authority (special schemes accept any mix of '/' and '\'); one
  // separator starts an absolute path under the base's authority.
  if (IsSeparator(c)) {
    const int next = At(pos + 1);
    if (special() && (next == '/' || next == '\\')) return SpecialAuthorityIgnoreSlashes(pos + 2);
    if (!special() && next == '/') return Authority(pos + 2);
    CopyBaseAuthority();
    BeginPath();
    return Path(pos + 1);
  }
  CopyBaseAuthority();
  CopyBasePath();
  if (c == '?') {
    Query(pos + 1);
  } else if (c == '#') {
    CopyBaseQuery();
    Fragment(pos + 1);
  } else if (c != kEof) {
    ShortenPath();
    return Path(pos);
  } else {
    CopyBaseQuery();
  }
  Finish();
  return true;
}

bool Parser::File(std::size_t pos) {
  const bool base_is_file = base_ && base_->parsed.scheme_type == SchemeType::kFile;
  // File URLs always serialize with "//", even when the host stays empty.
  out_.append("//");
  const int c = At(pos);
  if (c == '/' || c == '\\') {
    const int next = At(pos + 1);
    if (next == '/' || next == '\\') {
      // File host state.
      const std::size_t start = pos + 2;
      std::size_t end = start;
      for (int h = At(end); h != kEof && h != '/' && h != '\\' && h != '?' && h != '#';
           h = At(++end)) {
      }
      const std::string_view host = in_.substr(start, end - start);
      p_.host = MakeRange(OutSize(), OutSize());
      p_.host_type = HostType::kEmpty;
      if (IsWindowsDriveLetter(host)) {
        // "file://C:/" names a drive, not a host.
        BeginPath();
        return Path(start);
      }
      if (!host.empty()) {
        const int host_begin = OutSize();
        p_.host_type = ParseSpecialHost(host, out_);
        if (p_.host_type == HostType::kNone) return false;
        if (std::string_view(out_).substr(static_cast<std::size_t>(host_begin)) == "localhost") {
          out_.resize(static_cast<std::size_t>(host_begin));
          p_.host_type = HostType::kEmpty;
        }
        p_.host = MakeRange(host_begin, OutSize());
      }
      return PathStart(end);
    }
    // File slash state.
    p_.host = MakeRange(OutSize(), OutSize());
    p_.host_type = HostType::kEmpty;
    if (base_is_file) {
      const Parsed& b = base_->parsed;
      p_.host = MakeRange(OutSize(), OutSize() + b.host.len);
      p_.host_type = b.host_type;
      out_.append(BaseText(b.host));
      BeginPath();
      const std::string_view base_path = BaseText(b.path);
      if (!StartsWithWindowsDriveLetter(in_.substr(pos + 1)) && base_path.size() >= 3 &&
          IsWindowsDriveLetter(base_path.substr(1, 2)) && base_path[2] == ':' &&
          (base_path.size() == 3 || base_path[3] == '/')) {
        out_.append(base_path.substr(0, 3));
      }
      return Path(pos + 1);
    }
    BeginPath();
    return Path(pos + 1);
  }

  // No leading slash: without a file base the input is the path; with one, resolution follows
  // Relative, except that a leading drive letter discards the whole base path.
  p_.host = MakeRange(OutSize(), OutSize());
  p_.host_type = HostType::kEmpty;
  if (!base_is_file) {
    BeginPath();
    return Path(pos);
  }
  const Parsed& b = base_->parsed;
  p_.host = MakeRange(OutSize(), OutSize() + b.host.len);
  p_.host_type = b.host_type;
  out_.append(BaseText(b.host));
  CopyBasePath();
  if (c == '?') {
    Query(pos + 1);
  } else if (c == '#') {
    CopyBaseQuery();
    Fragment(pos + 1);
  } else if (c != kEof) {
    if (StartsWithWindowsDriveLetter(in_.substr(pos))) {
      out_.resize(path_begin_);
    } else {
      ShortenPath();
    }
    return Path(pos);
  } else {
    CopyBaseQuery();
  }
  Finish();
  return true;
}

bool Parser::PathStart(std::size_t pos) {
  const int c = At(pos);
  BeginPath();
  // A special path always begins with '/' because Path writes one; one leading separator of the
  // input is consumed so it is not doubled.
  if (special()) return Path(IsSeparator(c) ? pos + 1 : pos);
  if (c == '/') return Path(pos + 1);
  // c is '?', '#' or the end: the path stays empty.
  return QueryOrFragment(pos);
}

// Removes the last path segment, except a lone normalized drive letter of a file URL.
void Parser::ShortenPath() {
  const std::string_view path = std::string_view(out_).substr(path_begin_);
  if (path.empty()) return;
  // A file path that is only "/C:" is never shortened, so ".." cannot climb above a drive letter.
  if (p_.scheme_type == SchemeType::kFile && path.size() == 3 &&
      IsWindowsDriveLetter(path.substr(1)) && path[2] == ':') {
    return;
  }
  // A non-empty path begins with '/', so rfind finds a slash: "/a/b" becomes "/a" and "/a" becomes
  // empty.
  out_.resize(path_begin_ + path.rfind('/'));
}

// Whether the segment that starts at pos is "." or ".." in any of their spellings.
bool Parser::DotSegmentAt(std::size_t pos) const noexcept {
  const int c = At(pos);
  // The scan stops after at most seven bytes; a dot spelling has at most six, so a seven-byte
  // segment such as "%2e%2ex" matches neither check.
  if (c != '.' && c != '%') return false;
  std::size_t end = pos;
  while (end < in_.size() && end - pos <= 6) {
    const char d = in_[end];
    if (d == '/' || d == '?' || d == '#' || (d == '\\' && special())) break;
    ++end;
  }
  const std::string_view segment = in_.substr(pos, end - pos);
  return IsSingleDot(segment) || IsDoubleDot(segment);
}

// Path state: segments from pos (just after a separator, or at the path's first segment).
bool Parser::Path(std::size_t pos) {
  const bool is_special = special();
  // Most paths need neither encoding nor dot-segment removal: then they are copied whole.
  const bool drive_letter_first = p_.scheme_type == SchemeType::kFile &&
                                  out_.size() == path_begin_ &&
                                  StartsWithWindowsDriveLetter(in_.substr(pos, 3));
  if (!drive_letter_first && !DotSegmentAt(pos)) {
    const char* data = in_.data();
    const std::size_t size = in_.size();
    std::size_t i = pos;
    bool simple = true;
    while (i < size) {
      // SkipPathPlain moves past bytes of no interest; the table test below classifies the byte
      // where it stops.
      i = detail::SkipPathPlain(data, size, i);
      if (i >= size) break;
      const auto c = static_cast<unsigned char>(data[i]);
      if ((kCharTable[c] & kPathStop) == 0) {
        ++i;
      } else if (c == '/') {
        ++i;
        // After each '/', a following segment in any dot spelling needs removal, so the slow loop
        // takes over.
        if (i < size && (data[i] == '.' || data[i] == '%') && DotSegmentAt(i)) {
          simple = false;
          break;
        }
      } else if (c == '\\' && !is_special) {
        ++i;
      } else {
        // '?' or '#' ends a copyable path; any other stop, a byte that needs encoding or a special
        // backslash, does not.
        simple = c == '?' || c == '#';
        break;
      }
    }
    if (simple) {
      out_.push_back('/');
      // For input "a/b?x" from pos the output gains "/a/b" and parsing continues at '?'.
      out_.append(in_.data() + pos, i - pos);
      return QueryOrFragment(i);
    }
  }
  while (true) {
    std::size_t end = pos;
    int c = kEof;
    for (; end < in_.size(); ++end) {
      const auto b = static_cast<unsigned char>(in_[end]);
      // The table bit filters most bytes cheaply before the exact comparison of the segment ends.
      if ((kCharTable[b] & kPathStop) != 0 &&
          (b == '/' || b == '?' || b == '#' || (b == '\\' && is_special))) {
        c = b;
        break;
      }
    }
    const std::string_view segment = in_.substr(pos, end - pos);
    const bool separator = c == '/' || c == '\\';
    if (IsDoubleDot(segment)) {
      // When ".." or "." is the last segment a '/' is kept, so "a/b/.." becomes "/a/" and "a/../b"
      // becomes "/b".
      ShortenPath();
      if (!separator) out_.push_back('/');
    } else if (IsSingleDot(segment)) {
      if (!separator) out_.push_back('/');
    } else {
      const bool path_empty = out_.size() == path_begin_;
      out_.push_back('/');
      // "C|" as a file URL's first segment is written as "C:".
      if (p_.scheme_type == SchemeType::kFile && path_empty && IsWindowsDriveLetter(segment)) {
        out_.push_back(segment[0]);
        out_.push_back(':');
      } else {
        AppendPercentEncoded(segment, EncodeSet::kPath, out_);
      }
    }
    // Anything but a separator ends the path; the query and fragment states take it from there.
    if (!separator) return QueryOrFragment(end);
    pos = end + 1;
  }
}

bool Parser::OpaquePath(std::size_t pos) {
  // The path reaches the first '?' or '#'; only C0 controls and bytes outside ASCII are encoded,
  // so "x y" stays "x y".
  p_.has_opaque_path = true;
  std::size_t end = pos;
  for (int c = At(end); c != kEof && c != '?' && c != '#'; c = At(++end)) {
  }
  std::string_view path = in_.substr(pos, end - pos);
  const int begin = OutSize();
  // A space just before '?' or '#' is encoded so that the serialization parses back the same.
  const bool space_before_delimiter = end < in_.size() && !path.empty() && path.back() == ' ';
  if (space_before_delimiter) path.remove_suffix(1);
  AppendPercentEncoded(path, EncodeSet::kC0Control, out_);
  if (space_before_delimiter) out_.append("%20");
  p_.path = MakeRange(begin, OutSize());
  return QueryOrFragment(end);
}

bool Parser::QueryOrFragment(std::size_t pos) {
  // Reached with pos at '?', '#' or the end of input.
  EndPath();
  const int c = At(pos);
  if (c == '?') {
    Query(pos + 1);
  } else if (c == '#') {
    Fragment(pos + 1);
  }
  Finish();
  return true;
}

void Parser::Query(std::size_t pos) {
  EndPath();
  // The query reaches the first '#'; special schemes use their own encode set, so a '\'' is
  // encoded only there.
  std::size_t end = in_.find('#', pos);
  if (end == std::string_view::npos) end = in_.size();
  out_.push_back('?');
  const int begin = OutSize();
  AppendPercentEncoded(in_.substr(pos, end - pos),
                       special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery, out_);
  p_.query = MakeRange(begin, OutSize());
  if (end < in_.size()) Fragment(end + 1);
}

void Parser::Fragment(std::size_t pos) {
  EndPath();
  out_.push_back('#');
  const int begin = OutSize();
  // The fragment takes the rest of the input, including any further '#'.
  AppendPercentEncoded(in_.substr(pos), EncodeSet::kFragment, out_);
  p_.ref = MakeRange(begin, OutSize());
}

void Parser::Finish() {
  EndPath();
  // Without a host, a path that starts with an empty segment would read back as a host: "/."
  // keeps it a path.
  if (!p_.host.is_valid() && !p_.has_opaque_path && p_.path.len >= 2 &&
      out_[static_cast<std::size_t>(p_.path.begin)] == '/' &&
      out_[static_cast<std::size_t>(p_.path.begin) + 1] == '/') {
    // "foo:/..//x" leaves the path "//x", which serializes as "foo:/.//x". The insertion is at the
    // path, so the scheme is unaffected while the query and fragment move by the same two bytes.
    out_.insert(static_cast<std::size_t>(p_.path.begin), "/.");
    p_.path.begin += 2;
    if (p_.query.is_valid()) p_.query.begin += 2;
    if (p_.ref.is_valid()) p_.ref.begin += 2;
  }
}

}  // namespace

namespace detail {

namespace {

// Upper-case letters are rejected on purpose: input that needs lower-casing falls through to the
// full parser.
bool IsLowerAlnum(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The end of a path that needs neither encoding nor dot-segment removal, starting at a '/', or
// npos when it would change. Ends at '?', '#' or the end.
std::size_t MatchCanonicalPath(std::string_view in, std::size_t i) noexcept {
  const char* data = in.data();
  const std::size_t size = in.size();
  while (i < size) {
    i = SkipPathPlain(data, size, i);
    if (i >= size) break;
    const auto c = static_cast<unsigned char>(data[i]);
    if ((kCharTable[c] & kPathStop) == 0) {
      ++i;
    } else if (c == '/') {
      ++i;
      // Like DotSegmentAt, but '\' always ends a segment since only special schemes reach here.
      std::size_t end = i;
      while (end < size && end - i <= 6 && data[end] != '/' && data[end] != '?' &&
             data[end] != '#' && data[end] != '\\') {
        ++end;
      }
      const std::string_view segment = in.substr(i, end - i);
      if (IsSingleDot(segment) || IsDoubleDot(segment)) return std::string_view::npos;
    } else if (c == '?' || c == '#') {
      return i;
    } else {
      // A byte that needs encoding or a backslash means the path would change.
      return std::string_view::npos;
    }
  }
  return i;
}

}  // namespace

// Most URLs on the wire are canonical already. This recognises the common shapes (a special
// scheme, a plain lower-case domain or none for file, an explicit non-default port, a path,
// query and fragment that need no change) without writing anything; whatever it is not sure
// about goes to the full parser.
bool MatchCanonical(std::string_view in, SchemeSet schemes, Parsed& p) noexcept {
  const std::size_t n = in.size();
  // Leading spaces, controls and upper-case schemes all fail here, which leaves them to the full
  // parser.
  if (n == 0 || n > kMaxInputLength || in[0] < 'a' || in[0] > 'z') return false;
  std::size_t i = 1;
  while (i < n && (IsLowerAlnum(in[i]) || in[i] == '+' || in[i] == '-' || in[i] == '.')) ++i;
  // The scheme must be followed directly by "://".
  if (i + 2 >= n || in[i] != ':' || in[i + 1] != '/' || in[i + 2] != '/') return false;
  const SchemeType type = ClassifyScheme(in.substr(0, i), schemes);
  if (!IsSpecial(type)) return false;
  // `p` is reset only after the scheme is accepted; a later rejection can leave it partly filled,
  // and the full parser resets it in its constructor.
  p = Parsed{};
  p.scheme_set = schemes;
  p.scheme_type = type;
  p.scheme = MakeRange(0, static_cast<int>(i));

  // The host: lower-case letters, digits, '-' and '.'; not a number; none only for file.
  const std::size_t host_begin = i + 3;
  std::size_t j = host_begin;
  std::size_t label = host_begin;
  std::size_t previous_label = host_begin;
  // `label` is the start of the current label and `previous_label` that of the one before, so the
  // last real label can be found even after a trailing dot.
  for (; j < n && (IsLowerAlnum(in[j]) || in[j] == '-' || in[j] == '.'); ++j) {
    if (in[j] == '.') {
      previous_label = label;
      label = j + 1;
    }
  }
  // Any other byte after the host, such as upper case, '%', '@' or '[', needs the full parser.
  if (j < n && in[j] != ':' && in[j] != '/' && in[j] != '?' && in[j] != '#') return false;
  if (type == SchemeType::kFile) {
    if (j != host_begin) return false;  // "localhost", addresses: the full parser decides
    if (j < n && in[j] != '/') return false;  // a file URL without a host has no port either
    p.host_type = HostType::kEmpty;
  } else {
    if (j == host_begin) return false;
    // In "a.1." the last label is "1" and is rejected. A last label starting with a digit could be
    // an IPv4 number, so "a.1b" is declined too.
    const std::size_t last = in[j - 1] == '.' ? previous_label : label;
    if (last < j && in[last] >= '0' && in[last] <= '9') return false;
    p.host_type = HostType::kDomain;
  }
  p.host = MakeRange(static_cast<int>(host_begin), static_cast<int>(j));

  // An explicit port: digits without a leading zero, at most 65535, not the default.
  if (j < n && in[j] == ':') {
    const std::size_t port_begin = ++j;
    int value = 0;
    // At most five digits are read, so `value` fits an int; a sixth digit is then not '/' and
    // fails the path check below.
    for (; j < n && in[j] >= '0' && in[j] <= '9' && j - port_begin < 5; ++j) {
      value = value * 10 + (in[j] - '0');
    }
    const std::size_t digits = j - port_begin;
    if (digits == 0 || value > 65535 || (in[port_begin] == '0' && digits > 1) ||
        value == DefaultPort(type)) {
      return false;
    }
    p.port = MakeRange(static_cast<int>(port_begin), static_cast<int>(j));
    p.port_number = value;
  }

  // The path starts with '/'; a file path must not start with a drive letter spelt "C|".
  if (j >= n || in[j] != '/') return false;
  if (type == SchemeType::kFile && j + 2 < n && in[j + 2] == '|') return false;
  const std::size_t path_end = MatchCanonicalPath(in, j);
  if (path_end == std::string_view::npos) return false;
  p.path = MakeRange(static_cast<int>(j), static_cast<int>(path_end));
  j = path_end;

  if (j < n && in[j] == '?') {
    const std::size_t query_begin = j + 1;
    // Any byte in the special-query encode set other than '#' stops the scan, and the check below
    // then declines the input.
    j = SkipPlain<0x21, '"', '#', '<', '>', '\''>(in.data(), n, query_begin);
    while (j < n && !InEncodeSet(static_cast<unsigned char>(in[j]), EncodeSet::kSpecialQuery)) {
      ++j;
    }
    if (j < n && in[j] != '#') return false;
    p.query = MakeRange(static_cast<int>(query_begin), static_cast<int>(j));
  }
  if (j < n && in[j] == '#') {
    const std::size_t ref_begin = j + 1;
    j = SkipPlain<0x21, '"', '<', '>', '`'>(in.data(), n, ref_begin);
    while (j < n && !InEncodeSet(static_cast<unsigned char>(in[j]), EncodeSet::kFragment)) ++j;
    // Any byte that would be encoded stops the scan before the end and declines the input.
    if (j < n) return false;
    p.ref = MakeRange(static_cast<int>(ref_begin), static_cast<int>(j));
  }
  return j == n;
}

bool ParseUrlFully(std::string_view input, const BaseUrl* base, SchemeSet schemes, std::string& out,
                   Parsed& parsed) {
  // Clearing `out` makes every range the parser records start from offset 0.
  out.clear();
  // The length limit applies to the raw input, before trimming.
  if (input.size() > kMaxInputLength) return false;
  // Leading and trailing C0 controls and spaces go; so do tabs and newlines anywhere.
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
    input.remove_prefix(1);
  }
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
    input.remove_suffix(1);
  }
  std::string cleaned;
  // The copy is made only when a tab or newline exists; `input` then views `cleaned`, which lives
  // until the parse ends.
  if (HasTabOrNewline(input)) {
    cleaned.reserve(input.size());
    for (const char c : input) {
      if (!IsTabOrNewline(c)) cleaned.push_back(c);
    }
    input = cleaned;
  }
  // One allocation for the result, sized for a canonical input plus a little growth; a result
  // that fits the string's inline storage needs none.
  const std::size_t expected = input.size() + (base ? base->spec.size() : 0);
  if (expected > out.capacity()) out.reserve(expected + 16);
  Parser parser(input, base, schemes, out, parsed);
  return parser.Run();
}

}  // namespace detail

bool ParseUrl(std::string_view input, const BaseUrl* base, SchemeSet schemes, std::string& out,
              Parsed& parsed) {
  // On a match the input already is the serialization, so it is copied as is, and the ranges
  // MatchCanonical computed against the input index `out` unchanged.
  if (!base && detail::MatchCanonical(input, schemes, parsed)) {
    out.assign(input);
    return true;
  }
  return detail::ParseUrlFully(input, base, schemes, out, parsed);
}

}  // namespace url
