// The DOM routines that find a link and its text for the context menu and the link under the
// mouse: the anchor of an element, its absolute address, its visible text.
#ifndef TESSEL_HOSTING_WINDOW_DOM_LINKS_H_
#define TESSEL_HOSTING_WINDOW_DOM_LINKS_H_

#include <mshtml.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "base/win/com_ptr.h"

namespace dom_links {

// Buffer sizes of the link's address and text, the terminator included.
inline constexpr std::size_t kUrlChars = 2084;
inline constexpr std::size_t kTextChars = 2081;

enum class LinkTarget { kNone = 0, kAddress = 1, kInPage = 2 };

// Whether the element's tag name is tag (any case).
[[nodiscard]] bool HasTag(IHTMLElement& element, std::wstring_view tag);

// The style of the document's body as IHTMLStyle3 (where its zoom is); null when any step fails.
[[nodiscard]] base::win::ComPtr<IHTMLStyle3> BodyStyle(IHTMLDocument2& document);

// The element's IHTMLElement when its tag is "A", else its nearest "A" ancestor below "body",
// else the element itself; null when element is null or not an element.
[[nodiscard]] base::win::ComPtr<IHTMLElement> FindAnchor(IUnknown* element);

// The element's "href" made absolute against its document's address (an in-page target gives
// kInPage) and canonicalised (not file: or script addresses), at most kUrlChars - 1 characters.
// kNone when there is no non-empty href.
[[nodiscard]] LinkTarget GetLinkUrl(IHTMLElement& element, std::wstring* url);

// The element's innerText, else its "alt" attribute, trimmed and at most kTextChars - 1
// characters; false when it has neither.
[[nodiscard]] bool GetLinkText(IHTMLElement& element, std::wstring* text);

// The href of the page's icon link, in the thread's ANSI code page: the first LINK of the first
// HEAD of document.all whose rel, as text, is "icon" or "shortcut icon" (any case). Empty when
// there is none.
[[nodiscard]] std::string FindIconLink(IDispatch* document);

// Removes leading and trailing white space (iswspace) in place; the new length, or 0 when nothing
// was removed or the text is empty.
std::size_t TrimWhitespace(std::wstring* text);

}  // namespace dom_links

#endif  // TESSEL_HOSTING_WINDOW_DOM_LINKS_H_
