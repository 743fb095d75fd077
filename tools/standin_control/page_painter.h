// Draws a laid-out page with GDI, so that a screenshot of the control shows it: text in a fixed
// font at its boxes (links blue and underlined), highlights under their text, images and input
// fields as boxes, frames with their own pages inside.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_PAGE_PAINTER_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_PAGE_PAINTER_H_

#include <windows.h>

#include <optional>
#include <string_view>

namespace standin {

class HtmlDocument;

// origin: where the document's viewport's top-left corner is in dc; clip: what to draw.
void PaintDocument(HDC dc, const HtmlDocument& document, POINT origin, const RECT& clip);

// "#ff9632", "FFFF00", "red": the colour, or nullopt.
[[nodiscard]] std::optional<COLORREF> ParseColor(std::wstring_view text) noexcept;

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_PAGE_PAINTER_H_
