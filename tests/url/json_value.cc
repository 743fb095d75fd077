/*
 * Turns JSON text into a JsonValue tree by recursive descent. JsonValue::Parse hands the text to a
 * JsonParser, whose ParseDocument reads one value and then requires that only whitespace is left.
 * ParseValue picks a branch from the value's first character, and each branch advances the one
 * shared cursor pos_ and writes straight into the friend class's private fields. Any failure
 * returns false up the call chain, and Parse then yields nullopt, discarding the partly filled
 * value.
 */
#include "tests/url/json_value.h"

#include <cstdlib>

#include "url/utf.h"

namespace url_test {

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  bool ParseDocument(JsonValue& out) {
    if (!ParseValue(out, 0)) return false;
    SkipSpace();
    return pos_ == text_.size();
  }

 private:
  // ParseValue refuses any value reached through more than 64 containers, so 66 nested brackets
  // fail instead of recursing further.
  static constexpr int kMaxDepth = 64;

  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  // Matches word at the cursor and moves past it only on a match; substr clamps at the end of
  // text_, so a word running past the end simply compares unequal.
  bool Consume(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool ParseValue(JsonValue& out, int depth) {
    if (depth > kMaxDepth) return false;
    SkipSpace();
    if (pos_ >= text_.size()) return false;
    // The kind is set before the literal is checked, so a mismatch such as "nul" still returns
    // false. Any unlisted first character, including a stray letter, goes to ParseNumber.
    switch (text_[pos_]) {
      case 'n':
        out.kind_ = JsonValue::Kind::kNull;
        return Consume("null");
      case 't':
        out.kind_ = JsonValue::Kind::kBool;
        out.bool_ = true;
        return Consume("true");
      case 'f':
        out.kind_ = JsonValue::Kind::kBool;
        out.bool_ = false;
        return Consume("false");
      case '"':
        out.kind_ = JsonValue::Kind::kString;
        return ParseString(out.string_);
      case '[':
        return ParseArray(out, depth);
      case '{':
        return ParseObject(out, depth);
      default:
        return ParseNumber(out);
    }
  }

  // Takes the longest run of sign, digit, dot and exponent characters, and strtod reads the
  // longest leading number it finds there. A run with none of these characters fails.
  bool ParseNumber(JsonValue& out) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() &&
           std::string_view("+-0123456789.eE").find(text_[pos_]) != std::string_view::npos) {
      ++pos_;
    }
    if (pos_ == start) return false;
    out.kind_ = JsonValue::Kind::kNumber;
    out.number_ = std::strtod(std::string(text_.substr(start, pos_ - start)).c_str(), nullptr);
    return true;
  }

  // Reads exactly four hex digits as one UTF-16 code unit. For example, "00e9" gives 0x00E9, and
  // "d800" gives a lone 0xD800, kept as is. It fails when fewer than four characters remain or one
  // is not hex.
  bool ParseHex4(char16_t& unit) {
    if (pos_ + 4 > text_.size()) return false;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    unit = static_cast<char16_t>(value);
    return true;
  }

  // Starts with the cursor on the opening quote. Unescaped bytes gather in raw and are converted
  // as one UTF-8 run at the next escape or the closing quote, so a multi-byte sequence is never
  // split. Each escape appends its single unit directly, after flushing raw so source order holds,
  // which leaves escaped surrogates unpaired. Text that ends before a closing quote fails.
  bool ParseString(std::u16string& out) {
    ++pos_;           // the opening quote
    std::string raw;  // UTF-8 runs between escapes
    auto flush = [&] {
      out += url::utf::Utf8ToUtf16(raw);
      raw.clear();
    };
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') {
        flush();
        return true;
      }
      if (c != '\\') {
        raw.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      char16_t unit = 0;
      switch (e) {
        case '"':
          unit = u'"';
          break;
        case '\\':
          unit = u'\\';
          break;
        case '/':
          unit = u'/';
          break;
        case 'b':
          unit = u'\b';
          break;
        case 'f':
          unit = u'\f';
          break;
        case 'n':
          unit = u'\n';
          break;
        case 'r':
          unit = u'\r';
          break;
        case 't':
          unit = u'\t';
          break;
        case 'u':
          if (!ParseHex4(unit)) return false;
          break;
        default:
          return false;
      }
      flush();
      out.push_back(unit);
    }
    return false;
  }

  // An immediate "]" gives an empty array. A trailing comma fails because the next ParseValue sees
  // "]", and ParseNumber finds no number characters there.
  bool ParseArray(JsonValue& out, int depth) {
    out.kind_ = JsonValue::Kind::kArray;
    ++pos_;
    SkipSpace();
    if (Consume("]")) return true;
    while (true) {
      JsonValue element;
      if (!ParseValue(element, depth + 1)) return false;
      out.array_.push_back(std::move(element));
      SkipSpace();
      if (Consume("]")) return true;
      if (!Consume(",")) return false;
    }
  }

  // Keys must be strings and are stored converted to UTF-8. Members keep document order and
  // duplicates are all kept, so Find returns the first one.
  bool ParseObject(JsonValue& out, int depth) {
    out.kind_ = JsonValue::Kind::kObject;
    ++pos_;
    SkipSpace();
    if (Consume("}")) return true;
    while (true) {
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') return false;
      std::u16string key;
      if (!ParseString(key)) return false;
      SkipSpace();
      if (!Consume(":")) return false;
      JsonValue value;
      if (!ParseValue(value, depth + 1)) return false;
      out.members_.emplace_back(url::utf::Utf16ToUtf8(key), std::move(value));
      SkipSpace();
      if (Consume("}")) return true;
      if (!Consume(",")) return false;
    }
  }

  // The parser only borrows the text, which must outlive it.
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::optional<JsonValue> JsonValue::Parse(std::string_view text) {
  JsonValue value;
  JsonParser parser(text);
  if (!parser.ParseDocument(value)) return std::nullopt;
  return value;
}

// Linear search in member order; a value that is not an object has no members and gets nullptr.
const JsonValue* JsonValue::Find(std::string_view key) const noexcept {
  for (const auto& [name, value] : members_) {
    if (name == key) return &value;
  }
  return nullptr;
}

}  // namespace url_test
