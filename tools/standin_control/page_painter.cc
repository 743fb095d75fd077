/*
 * Paints a laid-out page into a GDI device context. Run fills the clip white, makes four
 * fixed-pitch fonts scaled by the document's scale, then walks the node tree from the root.
 * Rendered elements become grey image boxes, input boxes or a rule. Frame elements paint their
 * child document through a nested Painter clipped to the frame's box. Text nodes draw each
 * fragment in one font chosen from their link and bold ancestors, with highlight backgrounds under
 * the characters they cover, and ParseColor turns the highlights' colour strings into COLORREFs.
 */
#include "page_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/win/scoped_gdi_object.h"
#include "base/win/wide.h"
#include "frame.h"
#include "frame_browser.h"
#include "html_document.h"
#include "text.h"
#include "tools/standin_control/page/layout.h"

namespace standin {

using base::win::AsWide;
namespace {

// Keeps the DC's state (selected objects, colours, mode) for a scope: a state, not a resource,
// and used only here.
class SavedDc {
 public:
  // SaveDC returns a level that the destructor hands to RestoreDC. This undoes the clip
  // intersection, selected font, text colour and background mode that Run sets, so a nested
  // Painter for a frame leaves its parent's settings as they were.
  explicit SavedDc(HDC dc) noexcept : dc_(dc), saved_(::SaveDC(dc)) {}
  SavedDc(const SavedDc&) = delete;
  SavedDc& operator=(const SavedDc&) = delete;
  ~SavedDc() { ::RestoreDC(dc_, saved_); }

 private:
  HDC dc_;
  int saved_;
};

// Walks the ancestors, not the node itself, so a text node is bold when any enclosing element has
// one of these tags, e.g. text in an A inside a STRONG.
bool InsideBold(const page::Node& node) {
  for (const page::Node* n = node.parent(); n; n = n->parent()) {
    for (std::u16string_view tag : {u"B", u"STRONG", u"H1", u"H2", u"H3", u"H4", u"H5", u"H6"}) {
      if (n->Is(tag)) return true;
    }
  }
  return false;
}

// An A counts only with an href attribute; one without it is drawn as plain black text.
bool InsideLink(const page::Node& node) {
  for (const page::Node* n = node.parent(); n; n = n->parent()) {
    if (n->Is(u"A") && n->FindAttribute(u"href")) return true;
  }
  return false;
}

// Maps a page box through the document's viewport transform, then shifts it by origin, the point
// in the DC where the viewport's top-left corner lies.
RECT ToScreen(const HtmlDocument& document, const page::Rect& box, POINT origin) {
  const page::Rect r = document.ToViewport(box);
  return RECT{origin.x + r.left, origin.y + r.top, origin.x + r.right, origin.y + r.bottom};
}

// Also false when either rectangle is empty, since IntersectRect then reports no intersection;
// used to skip drawing that falls wholly outside the clip.
bool Intersects(const RECT& a, const RECT& b) {
  RECT out;
  return ::IntersectRect(&out, &a, &b) != FALSE;
}

// Holds the state of one paint of one document; a frame's document gets its own Painter with its
// own origin, clip, scale and fonts.
class Painter {
 public:
  Painter(HDC dc, const HtmlDocument& document, POINT origin, const RECT& clip)
      : dc_(dc), document_(document), origin_(origin), clip_(clip), scale_(document.Scale()) {}

  void Run() {
    SavedDc saved(dc_);
    ::IntersectClipRect(dc_, clip_.left, clip_.top, clip_.right, clip_.bottom);
    const base::win::ScopedGdiObject<HGDIOBJ> white(::CreateSolidBrush(RGB(255, 255, 255)));
    ::FillRect(dc_, &clip_, static_cast<HBRUSH>(white.Get()));
    // Font height is 14 pixels times the scale, rounded, at least 1: scale 1.5 gives 21. The
    // negative value asks CreateFontW for character height rather than cell height.
    const int height = std::max(1, static_cast<int>(std::lround(14 * scale_)));
    const auto make_font = [height](int weight, BOOL underline) {
      return ::CreateFontW(-height, 0, 0, 0, weight, FALSE, underline, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           FIXED_PITCH | FF_MODERN, L"Courier New");
    };
    const base::win::ScopedGdiObject<HGDIOBJ> plain(make_font(FW_NORMAL, FALSE));
    const base::win::ScopedGdiObject<HGDIOBJ> underlined(make_font(FW_NORMAL, TRUE));
    const base::win::ScopedGdiObject<HGDIOBJ> bold(make_font(FW_BOLD, FALSE));
    const base::win::ScopedGdiObject<HGDIOBJ> bold_underlined(make_font(FW_BOLD, TRUE));
    // The index order matches the sum PaintText computes: 1 for underline (links), 2 for bold. The
    // handles are only valid until Run returns.
    fonts_[0] = static_cast<HFONT>(plain.Get());
    fonts_[1] = static_cast<HFONT>(underlined.Get());
    fonts_[2] = static_cast<HFONT>(bold.Get());
    fonts_[3] = static_cast<HFONT>(bold_underlined.Get());
    ::SetBkMode(dc_, TRANSPARENT);
    PaintNode(document_.page().root());
  }

 private:
  // Non-element nodes are text. An element that is not rendered draws nothing itself, but its
  // children are still walked; image, input and rule elements draw their box and then walk their
  // children as well.
  void PaintNode(const page::Node& node) {
    if (!node.IsElement()) {
      PaintText(node);
      return;
    }
    if (node.rendered) {
      const RECT box = ToScreen(document_, node.box, origin_);
      if (node.Is(u"IMG")) {
        PaintBox(box, RGB(224, 224, 224), RGB(128, 128, 128));
        if (const std::u16string* alt = node.FindAttribute(u"alt")) PaintLabel(box, *alt);
      } else if (node.Is(u"INPUT")) {
        PaintBox(box, RGB(255, 255, 255), RGB(96, 96, 96));
        if (const std::u16string* value = node.FindAttribute(u"value")) PaintLabel(box, *value);
      } else if (node.Is(u"HR")) {
        // A one-pixel line six pixels above the box's bottom, across its full width; fill and
        // border are the same grey.
        const RECT line{box.left, box.bottom - 6, box.right, box.bottom - 5};
        PaintBox(line, RGB(128, 128, 128), RGB(128, 128, 128));
      } else if (node.frame_index >= 0) {
        // The frame's own document takes the place of the element's children, which are not
        // walked.
        PaintFrame(node, box);
        return;
      }
    }
    for (const auto& child : node.children()) PaintNode(*child);
  }

  void PaintBox(const RECT& box, COLORREF fill, COLORREF border) {
    // Boxes wholly outside the clip are skipped; FrameRect then draws a one-pixel border just
    // inside the box.
    if (!Intersects(box, clip_)) return;
    const base::win::ScopedGdiObject<HGDIOBJ> brush(::CreateSolidBrush(fill));
    ::FillRect(dc_, &box, static_cast<HBRUSH>(brush.Get()));
    const base::win::ScopedGdiObject<HGDIOBJ> frame(::CreateSolidBrush(border));
    ::FrameRect(dc_, &box, static_cast<HBRUSH>(frame.Get()));
  }

  // One line at the box's top-left, two pixels in, in the plain font; DT_END_ELLIPSIS shortens
  // text wider than the box and DT_NOPREFIX draws & as written.
  void PaintLabel(const RECT& box, const std::u16string& text) {
    RECT inner = box;
    ::InflateRect(&inner, -2, -2);
    ::SelectObject(dc_, fonts_[0]);
    ::SetTextColor(dc_, RGB(64, 64, 64));
    ::DrawTextW(dc_, AsWide(text).data(), static_cast<int>(text.size()), &inner,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  }

  // The frame's page fills the element's box (as hit testing and hosts assume); a thin border
  // is drawn over its edge.
  void PaintFrame(const page::Node& element, const RECT& box) {
    // A missing browser, or a frame without a document, leaves only the border.
    FrameBrowser* browser = document_.FrameBrowserAt(element.frame_index);
    const HtmlDocument* child = browser ? browser->GetFrame().document() : nullptr;
    RECT clip{};
    // The nested paint is clipped to the part of the frame box inside this paint's clip, and its
    // viewport starts at the box's top-left corner; nothing is painted inside when they don't
    // overlap.
    if (child && ::IntersectRect(&clip, &box, &clip_)) {
      Painter(dc_, *child, POINT{box.left, box.top}, clip).Run();
    }
    if (!Intersects(box, clip_)) return;
    const base::win::ScopedGdiObject<HGDIOBJ> border(::CreateSolidBrush(RGB(160, 160, 160)));
    ::FrameRect(dc_, &box, static_cast<HBRUSH>(border.Get()));
  }

  void PaintText(const page::Node& text) {
    if (text.fragments.empty()) return;
    const bool link = InsideLink(text);
    // Link adds 1 and bold adds 2: a link inside B uses fonts_[3], bold and underlined.
    const HFONT font = fonts_[(link ? 1 : 0) + (InsideBold(text) ? 2 : 0)];
    const std::u16string& stream = document_.page().text();
    // Every character advances by the same width, page::kCharWidth times scale, rounded, at least
    // 1, so character columns line up with the layout's boxes.
    const int advance = std::max(1, static_cast<int>(std::lround(page::kCharWidth * scale_)));
    for (const page::TextFragment& fragment : text.fragments) {
      const RECT box = ToScreen(document_, fragment.box, origin_);
      if (!Intersects(box, clip_)) continue;
      COLORREF color = link ? RGB(0, 0, 238) : RGB(0, 0, 0);
      // Highlights, lowest rendering priority first, each under its characters.
      std::vector<const HighlightRecord*> marks;
      for (const HighlightRecord& h : document_.highlights()) {
        // Ranges are half-open: a highlight [5,10) touches fragment [9,20) but not [10,20).
        if (h.begin < fragment.end && h.end > fragment.begin) marks.push_back(&h);
      }
      // stable_sort keeps document order among equal priorities. The highest priority paints last,
      // on top, and its foreground, when it parses, is the one left in color.
      std::stable_sort(marks.begin(), marks.end(),
                       [](const HighlightRecord* a, const HighlightRecord* b) {
                         return a->priority < b->priority;
                       });
      for (const HighlightRecord* h : marks) {
        const size_t from = std::max(h->begin, fragment.begin);
        const size_t to = std::min(h->end, fragment.end);
        // Worked: fragment [10,20), highlight [12,30), advance 8 gives from 12 and to 20, so part
        // spans box.left+16 to box.left+80.
        const RECT part{box.left + static_cast<int>(from - fragment.begin) * advance, box.top,
                        box.left + static_cast<int>(to - fragment.begin) * advance, box.bottom};
        if (const std::optional<COLORREF> background = ParseColor(h->background)) {
          const base::win::ScopedGdiObject<HGDIOBJ> brush(::CreateSolidBrush(*background));
          ::FillRect(dc_, &part, static_cast<HBRUSH>(brush.Get()));
        }
        if (const std::optional<COLORREF> foreground = ParseColor(h->color)) color = *foreground;
      }
      const size_t count = fragment.end - fragment.begin;
      // One width per character makes ExtTextOutW place glyphs on the advance grid, matching the
      // highlight columns whatever the font's own widths are.
      const std::vector<INT> widths(count, advance);
      ::SelectObject(dc_, font);
      ::SetTextColor(dc_, color);
      TEXTMETRICW metrics{};
      ::GetTextMetricsW(dc_, &metrics);
      // Centres the font's cell height in the box; a box shorter than the font starts the text at
      // its top.
      const int y =
          box.top + std::max(0, static_cast<int>((box.bottom - box.top - metrics.tmHeight) / 2));
      ::ExtTextOutW(dc_, box.left, y, ETO_CLIPPED, &box,
                    AsWide(std::u16string_view(stream).substr(fragment.begin, count)).data(),
                    static_cast<UINT>(count), widths.data());
    }
  }

  HDC dc_;
  const HtmlDocument& document_;
  POINT origin_;
  RECT clip_;
  double scale_;
  HFONT fonts_[4] = {};  // plain, underlined, bold, bold and underlined
};

// Value of one hexadecimal digit in either case, or -1 for any other character.
int HexDigit(wchar_t c) noexcept {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

// Each call builds a fresh Painter; nothing is kept between paints.
void PaintDocument(HDC dc, const HtmlDocument& document, POINT origin, const RECT& clip) {
  Painter(dc, document, origin, clip).Run();
}

// Names are matched first, ignoring case. Otherwise the text may have one leading #, followed by
// exactly six hex digits whose pairs give red, green and blue: "#FF9632" gives RGB(255, 150, 50).
// Other lengths and non-hex characters give nullopt.
std::optional<COLORREF> ParseColor(std::wstring_view text) noexcept {
  static constexpr struct {
    const wchar_t* name;
    COLORREF color;
  } kNames[] = {{L"yellow", RGB(255, 255, 0)}, {L"red", RGB(255, 0, 0)},
                {L"green", RGB(0, 128, 0)},    {L"blue", RGB(0, 0, 255)},
                {L"black", RGB(0, 0, 0)},      {L"white", RGB(255, 255, 255)},
                {L"orange", RGB(255, 165, 0)}, {L"highlight", RGB(51, 153, 255)}};
  for (const auto& named : kNames) {
    if (EqualsNoCase(text, named.name)) return named.color;
  }
  if (text.starts_with(L'#')) text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  int values[6];
  for (size_t i = 0; i < 6; ++i) {
    values[i] = HexDigit(text[i]);
    if (values[i] < 0) return std::nullopt;
  }
  return RGB(values[0] * 16 + values[1], values[2] * 16 + values[3], values[4] * 16 + values[5]);
}

}  // namespace standin
