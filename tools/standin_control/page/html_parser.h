// Builds a page's node tree from HTML text: implied HTML, HEAD and BODY elements, head elements
// kept in the head, void elements, paragraphs and list items closed by what follows them, and
// end tags that close the nearest open element of their name.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_PAGE_HTML_PARSER_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_PAGE_HTML_PARSER_H_

#include <memory>
#include <string_view>

#include "document.h"

namespace standin::page {

// Never fails; the document always has a HEAD and a BODY (or FRAMESET).
[[nodiscard]] std::unique_ptr<Document> ParseHtml(std::u16string_view html);

}  // namespace standin::page

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_PAGE_HTML_PARSER_H_
