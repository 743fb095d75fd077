// The page element and the link under a point of the control's server window, through the
// page's zoom and into its frames: for the middle click that opens a link in a new tab.
#ifndef TESSEL_HOSTING_WINDOW_ELEMENT_AT_POINT_H_
#define TESSEL_HOSTING_WINDOW_ELEMENT_AT_POINT_H_

#include <exdisp.h>
#include <mshtml.h>
#include <windows.h>

#include <string>

#include "base/win/com_ptr.h"

namespace dom_links {

// The innermost element under point (the server window's client coordinates): the point is
// divided by the page's zoom (the control's optical zoom, else the body's style zoom, else none),
// then followed into the documents of the frames it falls on. Null when nothing is there.
[[nodiscard]] base::win::ComPtr<IHTMLElement> ElementFromPoint(IWebBrowser2* control,
                                                               IHTMLDocument2& document,
                                                               POINT point);

enum class LinkHit { kLink = 0, kNoLink = 1, kScripted = 2 };

struct LinkAtPointResult {
  LinkHit hit = LinkHit::kNoLink;
  std::wstring url;                         // the anchor's href, when one was found
  base::win::ComPtr<IHTMLElement> element;  // the anchor, else the last element looked at
};

// The link under point: the hit element's anchor href, else the first of at most 10 ancestors
// that is an anchor with one. kScripted when the hit element has an onclick handler, whatever the
// href.
[[nodiscard]] LinkAtPointResult LinkAtPoint(IWebBrowser2* control, IHTMLDocument2& document,
                                            POINT point);

}  // namespace dom_links

#endif  // TESSEL_HOSTING_WINDOW_ELEMENT_AT_POINT_H_
