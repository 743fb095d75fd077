// Lays a page out in fixed boxes, so that tests know where everything is:
// - every character is 8 pixels wide, every line 20 pixels high (taller when an image or frame
//   on it is); the body has an 8-pixel margin;
// - block elements (DIV, P, H1-H6, UL, OL, LI, TABLE, TR, FORM, CENTER, PRE, BLOCKQUOTE, HR,
//   ADDRESS, DL, DT, DD) start a new line and span the body's width;
// - text wraps between words at the body's right edge; white space collapses to one space;
// - IMG is width x height (attributes, else 32 x 32); IFRAME width x height (else 300 x 150);
//   INPUT 120 x 20 (none for type=hidden); BR ends the line;
// - a FRAMESET divides the viewport by its rows and cols ("100", "25%", "*", "2*");
// - elements with style "display: none" or the hidden attribute, and everything in the head,
//   SCRIPT and STYLE, have no box.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_PAGE_LAYOUT_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_PAGE_LAYOUT_H_

#include <string_view>
#include <vector>

#include "document.h"

namespace standin::page {

inline constexpr int kCharWidth = 8;
inline constexpr int kLineHeight = 20;
inline constexpr int kBodyMargin = 8;

// Lays the document out for a viewport of this size and builds its text stream. Idempotent.
void LayOutDocument(Document& document, int viewport_width, int viewport_height);

// Splits a frameset's rows or cols value into pixel sizes that fill total.
[[nodiscard]] std::vector<int> SplitFramesetLengths(std::u16string_view text, int total);

}  // namespace standin::page

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_PAGE_LAYOUT_H_
