/*
 * Turns HTML text into a flat list of start tag, end tag and text tokens in one forward scan. Run
 * examines each '<': comments, doctypes and processing instructions are skipped, tags become
 * tokens, and anything else is text. Text collects in pending_text_ and is decoded and flushed
 * only just before the next tag token. As a result, text on both sides of a comment or a stray '<'
 * comes out as one token. After a start tag of a raw-text element, ReadRawText takes everything up
 * to its end tag as one text token.
 */
#include "html_tokenizer.h"

#include <array>
#include <cstdint>
#include <utility>

namespace standin::page {
namespace {

struct NamedReference {
  std::u16string_view name;
  char16_t value;
};

constexpr std::array<NamedReference, 10> kNamedReferences = {{
    {u"amp", u'&'},
    {u"lt", u'<'},
    {u"gt", u'>'},
    {u"quot", u'"'},
    {u"apos", u'\''},
    {u"nbsp", u'\u00a0'},
    {u"copy", u'\u00a9'},
    {u"reg", u'\u00ae'},
    {u"euro", u'\u20ac'},
    {u"hellip", u'\u2026'},
}};

constexpr std::u16string_view kRawTextElements[] = {u"script", u"style", u"title", u"textarea",
                                                    u"xmp"};

bool IsSpace(char16_t c) noexcept {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}
bool IsAsciiAlpha(char16_t c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }
int HexValue(char16_t c) noexcept {
  if (IsDigit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

void AppendCodePoint(std::u16string& out, uint32_t cp) {
  // Zero, values above the Unicode range and lone surrogates become U+FFFD. Code points above
  // U+FFFF are written as a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving 0xD83D and
  // 0xDE00.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Reads one reference starting at text[i] == '&'; returns the number of characters used, 0 when
// it is not a reference.
size_t DecodeOne(std::u16string_view text, size_t i, std::u16string& out) {
  size_t j = i + 1;
  if (j < text.size() && text[j] == u'#') {
    ++j;
    const bool hex = j < text.size() && (text[j] == u'x' || text[j] == u'X');
    if (hex) ++j;
    uint32_t value = 0;
    size_t digits = 0;
    while (j < text.size()) {
      const int d = hex ? HexValue(text[j]) : (IsDigit(text[j]) ? text[j] - u'0' : -1);
      if (d < 0) break;
      // Once the value passes U+10FFFF it stops growing, so long digit runs cannot overflow and
      // end as U+FFFD.
      if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      ++j;
      ++digits;
    }
    // A '#' with no digits is not a reference; the closing semicolon is optional.
    if (digits == 0) return 0;
    if (j < text.size() && text[j] == u';') ++j;
    AppendCodePoint(out, value);
    return j - i;
  }
  // Names match as prefixes in list order with an optional semicolon, so "&ampx" decodes to "&x".
  for (const NamedReference& ref : kNamedReferences) {
    if (text.substr(j, ref.name.size()) == ref.name) {
      size_t end = j + ref.name.size();
      if (end < text.size() && text[end] == u';') ++end;
      out.push_back(ref.value);
      return end - i;
    }
  }
  return 0;
}

class Tokenizer {
 public:
  explicit Tokenizer(std::u16string_view html) : html_(html) {}

  std::vector<HtmlToken> Run() {
    while (pos_ < html_.size()) {
      // A '<' that starts no markup falls through to ReadText, which keeps it as text.
      if (html_[pos_] == u'<' && ReadMarkup()) continue;
      ReadText();
    }
    FlushText();
    return std::move(tokens_);
  }

 private:
  bool StartsWith(std::u16string_view s) const { return html_.substr(pos_, s.size()) == s; }

  // Returns false when the '<' at pos_ starts no markup (it is then text).
  bool ReadMarkup() {
    // An unclosed comment, doctype or tag consumes the rest of the input.
    if (StartsWith(u"<!--")) {
      const size_t end = html_.find(u"-->", pos_ + 4);
      pos_ = end == std::u16string_view::npos ? html_.size() : end + 3;
      return true;
    }
    if (StartsWith(u"<!") || StartsWith(u"<?")) {
      const size_t end = html_.find(u'>', pos_);
      pos_ = end == std::u16string_view::npos ? html_.size() : end + 1;
      return true;
    }
    // An end tag needs a letter after "</"; anything after its name up to '>' is skipped.
    if (StartsWith(u"</") && pos_ + 2 < html_.size() && IsAsciiAlpha(html_[pos_ + 2])) {
      pos_ += 2;
      HtmlToken token;
      token.kind = HtmlToken::Kind::kEndTag;
      token.name = ReadName();
      const size_t end = html_.find(u'>', pos_);
      pos_ = end == std::u16string_view::npos ? html_.size() : end + 1;
      FlushText();
      tokens_.push_back(std::move(token));
      return true;
    }
    if (pos_ + 1 < html_.size() && IsAsciiAlpha(html_[pos_ + 1])) {
      ++pos_;
      ReadStartTag();
      return true;
    }
    return false;
  }

  std::u16string ReadName() {
    const size_t start = pos_;
    while (pos_ < html_.size() && !IsSpace(html_[pos_]) && html_[pos_] != u'>' &&
           html_[pos_] != u'/') {
      ++pos_;
    }
    return AsciiLower(html_.substr(start, pos_ - start));
  }

  void SkipSpace() {
    while (pos_ < html_.size() && IsSpace(html_[pos_])) ++pos_;
  }

  void ReadStartTag() {
    HtmlToken token;
    token.kind = HtmlToken::Kind::kStartTag;
    token.name = ReadName();
    while (pos_ < html_.size()) {
      SkipSpace();
      if (pos_ >= html_.size()) break;
      if (html_[pos_] == u'>') {
        ++pos_;
        break;
      }
      if (html_[pos_] == u'/') {
        ++pos_;
        if (pos_ < html_.size() && html_[pos_] == u'>') {
          token.self_closing = true;
          ++pos_;
          break;
        }
        continue;
      }
      const size_t name_start = pos_;
      while (pos_ < html_.size() && !IsSpace(html_[pos_]) && html_[pos_] != u'=' &&
             html_[pos_] != u'>' && html_[pos_] != u'/') {
        ++pos_;
      }
      if (pos_ == name_start) {  // a stray '=': skip it
        ++pos_;
        continue;
      }
      Attribute attribute{AsciiLower(html_.substr(name_start, pos_ - name_start)), {}};
      SkipSpace();
      // An attribute without '=' is kept with an empty value.
      if (pos_ < html_.size() && html_[pos_] == u'=') {
        ++pos_;
        SkipSpace();
        attribute.value = DecodeCharacterReferences(ReadAttributeValue());
      }
      bool duplicate = false;
      // A repeated attribute keeps its first value.
      for (const Attribute& a : token.attributes) duplicate = duplicate || a.name == attribute.name;
      if (!duplicate) token.attributes.push_back(std::move(attribute));
    }
    FlushText();
    // The name is copied before the token is moved into the list, because the raw-text check still
    // needs it.
    const std::u16string name = token.name;
    tokens_.push_back(std::move(token));
    for (std::u16string_view raw : kRawTextElements) {
      if (name == raw) {
        ReadRawText(name);
        break;
      }
    }
  }

  // Quoted values run to the matching quote, or to the end of input, and exclude the quotes.
  // Unquoted values run to white space or '>', so a '/' in them stays part of the value.
  std::u16string_view ReadAttributeValue() {
    if (pos_ >= html_.size()) return {};
    const char16_t quote = html_[pos_];
    if (quote == u'"' || quote == u'\'') {
      const size_t start = ++pos_;
      const size_t end = html_.find(quote, start);
      pos_ = end == std::u16string_view::npos ? html_.size() : end + 1;
      return html_.substr(start, (end == std::u16string_view::npos ? html_.size() : end) - start);
    }
    const size_t start = pos_;
    while (pos_ < html_.size() && !IsSpace(html_[pos_]) && html_[pos_] != u'>') ++pos_;
    return html_.substr(start, pos_ - start);
  }

  // Everything up to the matching end tag is text; TITLE and TEXTAREA decode references.
  void ReadRawText(const std::u16string& name) {
    size_t end = pos_;
    for (;;) {
      end = html_.find(u"</", end);
      if (end == std::u16string_view::npos) {
        end = html_.size();
        break;
      }
      if (EqualsIgnoringAsciiCase(html_.substr(end + 2, name.size()), name)) break;
      end += 2;
    }
    const std::u16string_view raw = html_.substr(pos_, end - pos_);
    // An empty body gives no text token, and the end tag token is emitted only when the end tag
    // was found.
    if (!raw.empty()) {
      HtmlToken text;
      text.text = (name == u"title" || name == u"textarea") ? DecodeCharacterReferences(raw)
                                                            : std::u16string(raw);
      tokens_.push_back(std::move(text));
    }
    pos_ = end;
    if (pos_ < html_.size()) {
      // Skips "</" and the name, then anything up to '>'.
      pos_ += 2 + name.size();
      const size_t close = html_.find(u'>', pos_);
      pos_ = close == std::u16string_view::npos ? html_.size() : close + 1;
      HtmlToken token;
      token.kind = HtmlToken::Kind::kEndTag;
      token.name = name;
      tokens_.push_back(std::move(token));
    }
  }

  void ReadText() {
    const size_t start = pos_;
    // The search starts one past pos_, so a '<' at pos_ that was rejected as markup is taken as
    // text and the scan always advances.
    size_t end = html_.find(u'<', pos_ + 1);
    if (end == std::u16string_view::npos) end = html_.size();
    pending_text_.append(html_.substr(start, end - start));
    pos_ = end;
  }

  void FlushText() {
    if (pending_text_.empty()) return;
    HtmlToken token;
    // Decoding happens on flush, after all pieces of the run are joined.
    token.text = DecodeCharacterReferences(pending_text_);
    pending_text_.clear();
    tokens_.push_back(std::move(token));
  }

  std::u16string_view html_;
  size_t pos_ = 0;
  std::u16string pending_text_;
  std::vector<HtmlToken> tokens_;
};

}  // namespace

std::vector<HtmlToken> TokenizeHtml(std::u16string_view html) { return Tokenizer(html).Run(); }

std::u16string DecodeCharacterReferences(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // An '&' that starts no known reference is copied as is.
    if (text[i] == u'&') {
      const size_t used = DecodeOne(text, i, out);
      if (used > 0) {
        i += used;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

}  // namespace standin::page
