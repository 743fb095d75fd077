/*
 * Finds what lies under a point of the control's window. ElementFromPoint divides the point by the
 * page's zoom factor and hit-tests the document. When the hit element is a frame, it moves the
 * point into the frame's document by the outer scroll and the frame's page offset, then tests
 * again, at most 16 levels deep. LinkAtPoint takes that element and climbs at most 10 parents
 * looking for an anchor with an href, noting whether the hit element has a script click handler.
 */
#include "hosting_window/element_at_point.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "base/win/scoped_bstr.h"
#include "base/win/scoped_variant.h"
#include "base/win/wide.h"
#include "embedding/page_zoom_factor.h"
#include "hosting_window/dom_links.h"

namespace dom_links {
namespace {

using base::win::ComPtr;

// Frames within frames followed at most this deep; offsetParent steps summed at most this many.
constexpr int kMaxFrameDepth = 16;
constexpr int kMaxOffsetSteps = 20;
constexpr int kMaxAncestors = 10;

// The control's optical zoom as the integer ExecWB hands back, in either VT_I4 or VT_I2. A failed
// call or any other type gives nullopt.
std::optional<long> OpticalZoom(IWebBrowser2* control) {
  if (!control) return std::nullopt;
  base::win::ScopedVariant out;
  if (FAILED(control->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr,
                             out.Put()))) {
    return std::nullopt;
  }
  if (out.Type() == VT_I4) return V_I4(out.Get());
  if (out.Type() == VT_I2) return V_I2(out.Get());
  return std::nullopt;
}

// The body style's zoom converted to text, for example "150%". It is empty when the style or its
// zoom cannot be read.
std::u16string StyleZoom(IHTMLDocument2& document) {
  const ComPtr<IHTMLStyle3> style = BodyStyle(document);
  base::win::ScopedVariant zoom;
  if (!style || FAILED(style->get_zoom(zoom.Put()))) return {};
  return std::u16string(base::win::AsU16(base::win::VariantAsText(zoom.Get())));
}

// The document's scroll offsets: the body's, or the root element's when the body's are both 0
// (standards mode scrolls the root).
POINT ScrollOffsets(IHTMLDocument2& document) {
  POINT scroll{};
  // A failed read leaves that coordinate as it was, 0 for the body. A body whose offsets both stay
  // 0 therefore falls through to the root element.
  const auto read = [&scroll](IHTMLElement* element) {
    const ComPtr<IHTMLElement2> element2 = ComPtr<IHTMLElement>(element).As<IHTMLElement2>();
    if (!element2) return;
    static_cast<void>(element2->get_scrollLeft(&scroll.x));
    static_cast<void>(element2->get_scrollTop(&scroll.y));
  };
  ComPtr<IHTMLElement> body;
  if (SUCCEEDED(document.get_body(body.Put())) && body) read(body.Get());
  if (scroll.x == 0 && scroll.y == 0) {
    if (const ComPtr<IHTMLDocument3> document3 =
            ComPtr<IHTMLDocument2>(&document).As<IHTMLDocument3>()) {
      ComPtr<IHTMLElement> root;
      if (SUCCEEDED(document3->get_documentElement(root.Put())) && root) read(root.Get());
    }
  }
  return scroll;
}

// The element's position in its page: offsetLeft/offsetTop summed up the offsetParent chain,
// stopping at the body.
POINT PageOffset(IHTMLElement& element) {
  POINT offset{};
  ComPtr<IHTMLElement> current(&element);
  // Bounded by kMaxOffsetSteps. The chain also ends at a null offsetParent. The BODY's own offset
  // is not added.
  for (int step = 0; current && step < kMaxOffsetSteps; ++step) {
    if (HasTag(*current.Get(), L"BODY")) break;
    LONG left = 0;
    LONG top = 0;
    static_cast<void>(current->get_offsetLeft(&left));
    static_cast<void>(current->get_offsetTop(&top));
    offset.x += left;
    offset.y += top;
    ComPtr<IHTMLElement> parent;
    if (FAILED(current->get_offsetParent(parent.Put()))) break;
    current = std::move(parent);
  }
  return offset;
}

ComPtr<IHTMLDocument2> FrameDocument(IHTMLElement& element) {
  // Only an element that also gives IWebBrowser2 is treated as a frame, and its document becomes
  // the next one searched.
  const ComPtr<IWebBrowser2> frame = ComPtr<IHTMLElement>(&element).As<IWebBrowser2>();
  if (!frame) return nullptr;
  ComPtr<IDispatch> document;
  if (FAILED(frame->get_Document(document.Put())) || !document) return nullptr;
  return document.As<IHTMLDocument2>();
}

bool HasClickHandler(IHTMLElement& element) {
  base::win::ScopedVariant handler;
  // Only a function object counts as a handler. A string or null onclick does not.
  return SUCCEEDED(element.get_onclick(handler.Put())) && handler.Type() == VT_DISPATCH &&
         V_DISPATCH(handler.Get()) != nullptr;
}

std::optional<std::wstring> AnchorHref(IHTMLElement& element) {
  const ComPtr<IHTMLAnchorElement> anchor = ComPtr<IHTMLElement>(&element).As<IHTMLAnchorElement>();
  if (!anchor) return std::nullopt;
  base::win::ScopedBstr href;
  // An anchor with an empty href counts as no link.
  if (FAILED(anchor->get_href(href.Put())) || href.View().empty()) return std::nullopt;
  return std::wstring(href.View());
}

}  // namespace

ComPtr<IHTMLElement> ElementFromPoint(IWebBrowser2* control, IHTMLDocument2& document,
                                      POINT point) {
  // Never divided by a zoom that is not above zero (a page can set "0%" or "-120%").
  const double zoom =
      embedding::PageZoomFactor(OpticalZoom(control), [&document] { return StyleZoom(document); });
  // With a factor of 1.25, the point (250, 101) becomes (200, 80).
  double x = std::floor(point.x / zoom);
  double y = std::floor(point.y / zoom);
  ComPtr<IHTMLDocument2> current(&document);
  ComPtr<IHTMLElement> element;
  for (int depth = 0; depth < kMaxFrameDepth; ++depth) {
    // Coordinates this large would not fit the LONG cast, so the element found so far is returned.
    if (std::abs(x) > 1e9 || std::abs(y) > 1e9) return element;
    ComPtr<IHTMLElement> hit;
    if (FAILED(current->elementFromPoint(static_cast<LONG>(x), static_cast<LONG>(y), hit.Put())) ||
        !hit) {
      return element;
    }
    element = std::move(hit);
    ComPtr<IHTMLDocument2> inner = FrameDocument(*element.Get());
    // An element that is not a frame is the innermost hit.
    if (!inner) return element;
    // Into the frame's document: the outer page's scroll, less the frame's place in the page.
    const POINT scroll = ScrollOffsets(*current.Get());
    const POINT offset = PageOffset(*element.Get());
    // Example: with the outer page scrolled by (0, 300) and the frame at (50, 400) in the page,
    // the point (60, 420) becomes (10, 320) in the frame's document.
    x += static_cast<double>(scroll.x) - offset.x;
    y += static_cast<double>(scroll.y) - offset.y;
    current = std::move(inner);
  }
  // After kMaxFrameDepth frames, the last hit is returned, which is a frame element.
  return element;
}

// With no element under the point, the default result is returned: kNoLink, an empty url and a
// null element.
LinkAtPointResult LinkAtPoint(IWebBrowser2* control, IHTMLDocument2& document, POINT point) {
  LinkAtPointResult result;
  ComPtr<IHTMLElement> element = ElementFromPoint(control, document, point);
  if (!element) return result;
  // Only the hit element's onclick is checked, not any ancestor's. A scripted hit reports
  // kScripted even when an anchor href was found.
  const bool scripted = HasClickHandler(*element.Get());
  for (int level = 0;; ++level) {
    if (std::optional<std::wstring> href = AnchorHref(*element.Get())) {
      result.url = std::move(*href);
      result.element = std::move(element);
      result.hit = scripted ? LinkHit::kScripted : LinkHit::kLink;
      return result;
    }
    // The hit element and up to kMaxAncestors parents are examined. Without a link, element is the
    // last one reached.
    if (level == kMaxAncestors) break;
    ComPtr<IHTMLElement> parent;
    if (FAILED(element->get_parentElement(parent.Put())) || !parent) break;
    element = std::move(parent);
  }
  result.element = std::move(element);
  result.hit = scripted ? LinkHit::kScripted : LinkHit::kNoLink;
  return result;
}

}  // namespace dom_links
