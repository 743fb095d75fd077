/*
 * Turns the test server's request log into LoggedRequest values. ReadRequestLog reads the file
 * line by line and hands each line to a fresh JsonReader, which fills a request from the method,
 * path, headers and base64 body keys and skips the value of any other key. A line that fails to
 * parse at any point is dropped whole. HeaderValues then finds headers by name ignoring letter
 * case, and WinePathOfUnixPath turns a Unix path into the Z: drive path a Windows program opens.
 */
#include "tests/crash/request_log.h"

#include <cctype>
#include <fstream>
#include <optional>

namespace crash_test {
namespace {

// Just enough JSON for the log: objects, arrays, strings (escapes of json.dumps), literals.
class JsonReader {
 public:
  // Only a view is held, so the text must outlive the reader; ReadRequestLog keeps the line alive
  // for the whole parse.
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Keys may come in any order. A repeated method, path or body key overwrites the earlier value,
  // while a repeated headers key appends. Nothing after the closing brace is checked.
  bool ReadRequest(LoggedRequest& out) {
    if (!Expect('{')) return false;
    // An empty object succeeds and leaves out unchanged.
    if (Peek('}')) return Expect('}');
    do {
      std::string key;
      if (!ReadString(key) || !Expect(':')) return false;
      if (key == "headers") {
        if (!ReadHeaders(out.headers)) return false;
      } else if (key == "method" || key == "path" || key == "body_b64") {
        std::string value;
        if (!ReadString(value)) return false;
        if (key == "method") out.method = value;
        if (key == "path") out.path = value;
        if (key == "body_b64") {
          auto body = DecodeBase64(value);
          if (!body) return false;
          out.body = std::move(*body);
        }
      } else if (!SkipValue()) {
        return false;
      }
    } while (Accept(','));
    return Expect('}');
  }

 private:
  // Tokens may be separated by whitespace, since every Peek skips it first; ReadString reads text_
  // directly, so spaces inside a string are kept.
  void SkipSpace() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  bool Peek(char c) {
    SkipSpace();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  bool Accept(char c) {
    if (!Peek(c)) return false;
    ++pos_;
    return true;
  }
  bool Expect(char c) { return Accept(c); }

  bool ReadHeaders(std::vector<std::pair<std::string, std::string>>& headers) {
    if (!Expect('[')) return false;
    if (Accept(']')) return true;
    do {
      std::string name, value;
      if (!Expect('[') || !ReadString(name) || !Expect(',') || !ReadString(value) || !Expect(']')) {
        return false;
      }
      headers.emplace_back(std::move(name), std::move(value));
    } while (Accept(','));
    return Expect(']');
  }

  bool ReadString(std::string& out) {
    if (!Expect('"')) return false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      switch (e) {
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'u': {
          if (pos_ + 4 > text_.size()) return false;
          const unsigned long unit = std::stoul(std::string(text_.substr(pos_, 4)), nullptr, 16);
          pos_ += 4;
          // Header bytes reach the log as Latin-1 code points: give back the byte.
          if (unit < 0x100) {
            out.push_back(static_cast<char>(unit));
          } else {
            AppendUtf8(out, unit);
          }
          break;
        }
        default:
          out.push_back(e);
          break;
      }
    }
    return false;
  }

  // Units arrive from four hex digits, so they are at most 0xFFFF and three bytes suffice: 0x20AC
  // splits into 0010, 000010 and 101100, giving E2 82 AC.
  static void AppendUtf8(std::string& out, unsigned long unit) {
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
      out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
      out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
  }

  // A string, array or object is skipped by its structure; anything else, such as a number, true
  // or null, runs to the next comma or closing bracket, and an empty run fails.
  bool SkipValue() {
    SkipSpace();
    if (Peek('"')) {
      std::string ignored;
      return ReadString(ignored);
    }
    if (Accept('[')) {
      if (Accept(']')) return true;
      do {
        if (!SkipValue()) return false;
      } while (Accept(','));
      return Expect(']');
    }
    if (Accept('{')) {
      if (Accept('}')) return true;
      do {
        std::string key;
        if (!ReadString(key) || !Expect(':') || !SkipValue()) return false;
      } while (Accept(','));
      return Expect('}');
    }
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' && text_[pos_] != ']') {
      ++pos_;
    }
    return pos_ > start;
  }

  // Each character adds 6 bits, and a byte is emitted whenever 8 are pending: "TWE=" gives 19, 22
  // and 4, so bytes 77 and 97 ("Ma"), with the 2 leftover bits dropped.
  static std::optional<std::string> DecodeBase64(std::string_view text) {
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned long bits = 0;
    int bit_count = 0;
    for (const char c : text) {
      // Padding ends the decoding; characters after the first '=' are ignored.
      if (c == '=') break;
      const std::size_t value = kAlphabet.find(c);
      // Any character outside the alphabet, whitespace included, fails the whole line.
      if (value == std::string_view::npos) return std::nullopt;
      bits = (bits << 6) | value;
      bit_count += 6;
      if (bit_count >= 8) {
        bit_count -= 8;
        out.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
      }
    }
    return out;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Compares byte by byte after tolower, so "content-length" equals "Content-Length"; strings of
// different length never match.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> LoggedRequest::HeaderValues(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [header, value] : headers) {
    // Every match is kept in log order; no match gives an empty vector.
    if (EqualsIgnoringCase(header, name)) values.push_back(value);
  }
  return values;
}

std::vector<LoggedRequest> ReadRequestLog(const std::string& path) {
  std::vector<LoggedRequest> requests;
  // Binary mode splits only at '\n'; a '\r' left at the end of a line sits after the closing
  // brace, where the reader does not look.
  std::ifstream file(path, std::ios::binary);
  std::string line;
  // A file that cannot be opened ends the loop at once and yields no requests.
  while (std::getline(file, line)) {
    LoggedRequest request;
    if (JsonReader(line).ReadRequest(request)) requests.push_back(std::move(request));
  }
  return requests;
}

std::string WinePathOfUnixPath(std::string_view unix_path) {
  std::string path = "Z:";
  // Only '/' changes, to '\'; every other byte is copied as it is.
  for (const char c : unix_path) path.push_back(c == '/' ? '\\' : c);
  return path;
}

}  // namespace crash_test
