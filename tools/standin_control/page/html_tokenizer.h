// Splits HTML text into tags and text, the small subset the stand-in control renders: start and
// end tags with quoted, unquoted and bare attributes, text with character references, comments,
// doctypes, and the raw-text elements SCRIPT, STYLE, TITLE, TEXTAREA and XMP.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_PAGE_HTML_TOKENIZER_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_PAGE_HTML_TOKENIZER_H_

#include <string>
#include <string_view>
#include <vector>

#include "node.h"

namespace standin::page {

struct HtmlToken {
  enum class Kind { kStartTag, kEndTag, kText };
  Kind kind = Kind::kText;
  std::u16string name;  // tags: lower case
  std::vector<Attribute> attributes;
  bool self_closing = false;
  std::u16string text;  // text: character references decoded
};

// Never fails: malformed markup becomes text or is skipped, as a browser would.
[[nodiscard]] std::vector<HtmlToken> TokenizeHtml(std::u16string_view html);

// Decodes character references (&amp; &#65; &#x41; and a few named ones); unknown ones stay.
[[nodiscard]] std::u16string DecodeCharacterReferences(std::u16string_view text);

}  // namespace standin::page

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_PAGE_HTML_TOKENIZER_H_
