/*
 * Wraps one page::Node as a scriptable HTML element. Reads come from the node's tag, attributes,
 * layout box and text span, while navigation, scrolling and viewport queries go through the owning
 * HtmlDocument. Attribute getters share ReturnAttribute, which gives the raw value, and
 * ResolvedAttribute, which combines the value with the document's address. Geometry getters give 0
 * for nodes that are not rendered. Collections, styles, rects and text ranges are new objects on
 * each call, while parent and offsetParent come from the document's ElementFor. QueryInterface
 * first refuses any tag-specific interface that does not fit the node's tag, then defers to
 * DispatchClass.
 */
#include "html_element.h"

#include <exdisp.h>
#include <algorithm>

#include "bstr.h"
#include "call_log.h"
#include "dispatch_helpers.h"
#include "element_collection.h"
#include "frame_browser.h"
#include "html_rect.h"
#include "html_style.h"
#include "script_function.h"
#include "text.h"
#include "text_range.h"
#include "url_util.h"
#include "variant.h"
#include "web_browser_control.h"

namespace standin {
namespace {

// Appends element descendants in depth-first document order, leaving out the node itself; an empty
// tag or "*" matches every element. For a DIV holding P(B) and then SPAN, an empty tag yields P,
// B, SPAN.
void CollectDescendants(page::Node& node, std::u16string_view tag, std::vector<page::Node*>& out) {
  for (const auto& child : node.children()) {
    if (!child->IsElement()) continue;
    if (tag.empty() || tag == u"*" || child->Is(tag)) out.push_back(child.get());
    CollectDescendants(*child, tag, out);
  }
}

// Joins the text of every descendant text node in document order and drops the tags, so a P
// holding "a", B("b"), "c" gives "abc".
std::u16string RawText(const page::Node& node) {
  std::u16string text;
  for (const auto& child : node.children()) {
    text += child->IsElement() ? RawText(*child) : child->text();
  }
  return text;
}

// Writes only the node's children, as innerHTML does. Text goes out verbatim. Each element goes
// out as its stored tag, its attributes in stored order with double-quoted values, its children,
// then a closing tag. A child A with href x and text hi gives <A href="x">hi</A>.
void Serialize(const page::Node& node, std::u16string& out) {
  for (const auto& child : node.children()) {
    if (!child->IsElement()) {
      out += child->text();
      continue;
    }
    out += u"<" + child->tag();
    for (const page::Attribute& a : child->attributes()) {
      out += u" " + a.name + u"=\"" + a.value + u"\"";
    }
    out += u">";
    Serialize(*child, out);
    out += u"</" + child->tag() + u">";
  }
}

// Checks strict ancestors only, so BODY is not counted as being in the body.
bool InBody(const page::Node& node, const page::Node* body) {
  for (const page::Node* n = node.parent(); n; n = n->parent()) {
    if (n == body) return true;
  }
  return false;
}

}  // namespace

HtmlElement::HtmlElement(ComPtr<HtmlDocument> document, page::Node& node)
    : document_(std::move(document)), node_(node) {}

// The document is still reachable here, because document_ is destroyed only after this body has
// run.
HtmlElement::~HtmlElement() { document_->ForgetElement(&node_); }

// Name table for late-bound calls, with ids 1 to 3; each entry treats every call as a read,
// whatever the flags.
std::span<const DispatchMember<HtmlElement>> HtmlElement::DispatchMembers() {
  static constexpr DispatchMember<HtmlElement> kMembers[] = {
      {L"tagName", 1,
       [](HtmlElement& e, WORD, DISPPARAMS&, VARIANT* out) {
         return ReturnStringVariant(AsWide(e.node_.tag()), out);
       }},
      {L"innerText", 2,
       [](HtmlElement& e, WORD, DISPPARAMS&, VARIANT* out) {
         // A null result is a success with nothing returned; the type is set before get_innerText
         // fills the string slot.
         if (!out) return S_OK;
         V_VT(out) = VT_BSTR;
         return e.get_innerText(&V_BSTR(out));
       }},
      {L"href", 3,
       [](HtmlElement& e, WORD, DISPPARAMS&, VARIANT* out) {
         return ReturnStringVariant(e.ResolvedAttribute(L"href"), out);
       }},
  };
  return kMembers;
}

// True when iid is one of the tag-specific interfaces and the node's tag does not fit it; FRAME
// and IFRAME both fit IHTMLFrameBase. An IMG asked for IHTMLAnchorElement is refused, but no
// element is refused IHTMLElement.
bool HtmlElement::Refuses(REFIID iid) const noexcept {
  if (iid == __uuidof(IHTMLAnchorElement)) return !node_.Is(u"A");
  if (iid == __uuidof(IHTMLBodyElement)) return !node_.Is(u"BODY");
  if (iid == __uuidof(IHTMLImgElement)) return !node_.Is(u"IMG");
  if (iid == __uuidof(IHTMLLinkElement)) return !node_.Is(u"LINK");
  if (iid == __uuidof(IHTMLFrameBase)) return !node_.Is(u"FRAME") && !node_.Is(u"IFRAME");
  return false;
}

HRESULT HtmlElement::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Checked before the base class, so a DIV can't be cast to IHTMLImgElement even though the class
  // derives from it.
  if (Refuses(iid)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return DispatchClass::QueryInterface(iid, out);
}

void* HtmlElement::QueryOther(REFIID iid) noexcept {
  // Unwrap asks for this private IID to get back the element behind one of our interfaces.
  if (iid == kIidStandinElement) return Identity();
  // Only a node with a nonnegative frame_index counts as a frame; when the browser is missing the
  // result is null and the IID is not answered here.
  if ((iid == IID_IWebBrowser2 || iid == IID_IWebBrowserApp || iid == IID_IWebBrowser) &&
      node_.frame_index >= 0) {
    // A frame element leads to its frame's browser (another object, as in the real control).
    FrameBrowser* browser = document_->FrameBrowserAt(node_.frame_index);
    return browser ? static_cast<IWebBrowser2*>(browser) : nullptr;
  }
  return nullptr;
}

std::wstring HtmlElement::ResolvedAttribute(const wchar_t* name) const {
  const std::u16string* value = node_.FindAttribute(AsU16(name));
  if (!value) return {};
  // A relative value becomes absolute against the document's address; a missing attribute gives an
  // empty string, not the bare document address.
  return CombineUrl(document_->url(), std::wstring(AsWide(*value)));
}

HRESULT HtmlElement::ReturnAttribute(const wchar_t* name, BSTR* out) const {
  const std::u16string* value = node_.FindAttribute(AsU16(name));
  return ReturnBstr(value ? AsWide(*value) : std::wstring_view(), out);
}

HRESULT HtmlElement::ReturnLong(long value, LONG* out) const {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

HRESULT HtmlElement::setAttribute(BSTR name, VARIANT value, LONG) {
  if (!name) return E_INVALIDARG;
  VARIANT text;
  ::VariantInit(&text);
  // Any variant that converts to a string is stored as text. The converted BSTR is adopted by
  // owned, so it is freed on return, and the caller's variant is left as it was.
  if (FAILED(::VariantChangeType(&text, &value, 0, VT_BSTR))) return E_INVALIDARG;
  const Bstr owned = Bstr::Adopt(V_BSTR(&text));
  node_.SetAttribute(AsU16(name), std::u16string(AsU16(owned.View())));
  return S_OK;
}

HRESULT HtmlElement::getAttribute(BSTR name, LONG, VARIANT* out) {
  if (!out || !name) return E_INVALIDARG;
  ::VariantInit(out);
  const std::u16string* value = node_.FindAttribute(AsU16(name));
  // A missing attribute reads as VT_NULL with S_OK, not as an empty string.
  if (!value) {
    V_VT(out) = VT_NULL;
    return S_OK;
  }
  V_VT(out) = VT_BSTR;
  return ReturnBstr(AsWide(*value), &V_BSTR(out));
}

HRESULT HtmlElement::removeAttribute(BSTR, LONG, VARIANT_BOOL* out) {
  if (out) *out = VARIANT_FALSE;
  return S_OK;
}

HRESULT HtmlElement::get_className(BSTR* out) { return ReturnAttribute(L"class", out); }
HRESULT HtmlElement::get_id(BSTR* out) { return ReturnAttribute(L"id", out); }
HRESULT HtmlElement::get_title(BSTR* out) { return ReturnAttribute(L"title", out); }

HRESULT HtmlElement::get_tagName(BSTR* out) { return ReturnBstr(AsWide(node_.tag()), out); }

HRESULT HtmlElement::get_parentElement(IHTMLElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  page::Node* parent = node_.parent();
  if (!parent) return S_OK;
  // Goes through ElementFor so the parent is the document's element object for that node; a node
  // with no parent gives null with S_OK.
  return document_->ElementFor(parent)->QueryInterface(__uuidof(IHTMLElement),
                                                       reinterpret_cast<void**>(out));
}

// Each call makes a new style object over the same node and document; get_runtimeStyle returns the
// same kind of object.
HRESULT HtmlElement::get_style(IHTMLStyle** out) {
  if (!out) return E_POINTER;
  *out = static_cast<IHTMLStyle*>(MakeCom<HtmlStyle>(document_, node_).Detach());
  return S_OK;
}

HRESULT HtmlElement::get_runtimeStyle(IHTMLStyle** out) { return get_style(out); }

HRESULT HtmlElement::get_currentStyle(IHTMLCurrentStyle** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT HtmlElement::get_onclick(VARIANT* out) {
  if (!out) return E_POINTER;
  ::VariantInit(out);
  const std::u16string* handler = node_.FindAttribute(u"onclick");
  // With no onclick attribute the result is VT_NULL; otherwise the attribute text is wrapped in a
  // new ScriptFunction, one per call.
  if (!handler) {
    V_VT(out) = VT_NULL;
    return S_OK;
  }
  V_VT(out) = VT_DISPATCH;
  V_DISPATCH(out) = MakeCom<ScriptFunction>(std::wstring(AsWide(*handler))).Detach();
  return S_OK;
}

HRESULT HtmlElement::get_document(IDispatch** out) {
  if (!out) return E_POINTER;
  return document_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT HtmlElement::scrollIntoView(VARIANT start) {
  // True when the argument is missing, when VariantLong can't read it (value_or(1)), or when it is
  // nonzero; only a value read as 0 passes false.
  const bool to_top = IsMissing(&start) || VariantLong(&start).value_or(1) != 0;
  WebBrowserControl* control = document_->control();
  // With no control, the call is logged under id 0.
  LogCall(control ? control->id() : 0, "ElementScrollIntoView",
          LogFields().Add("element", AsWide(node_.tag())).AddBool("top", to_top));
  document_->ScrollIntoView(node_.box, to_top);
  return S_OK;
}

HRESULT HtmlElement::contains(IHTMLElement* child, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = VARIANT_FALSE;
  const HtmlElement* other = Unwrap(child);
  // Walks up from the other element through its parents, starting with itself, so an element
  // contains itself; an interface that isn't one of ours gives false.
  for (const page::Node* n = other ? &other->node_ : nullptr; n; n = n->parent()) {
    if (n == &node_) *out = VARIANT_TRUE;
  }
  return S_OK;
}

HRESULT HtmlElement::get_offsetLeft(LONG* out) {
  // Unrendered nodes report 0 for position and size, whatever their box holds.
  return ReturnLong(node_.rendered ? node_.box.left : 0, out);
}
HRESULT HtmlElement::get_offsetTop(LONG* out) {
  return ReturnLong(node_.rendered ? node_.box.top : 0, out);
}
HRESULT HtmlElement::get_offsetWidth(LONG* out) {
  return ReturnLong(node_.rendered ? node_.box.Width() : 0, out);
}
HRESULT HtmlElement::get_offsetHeight(LONG* out) {
  return ReturnLong(node_.rendered ? node_.box.Height() : 0, out);
}

HRESULT HtmlElement::get_offsetParent(IHTMLElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  page::Node* body = document_->page().body();
  // Every element under BODY reports BODY as its offset parent; BODY itself, HTML and nodes
  // outside the body report null with S_OK.
  if (!body || !InBody(node_, body)) return S_OK;
  return document_->ElementFor(body)->QueryInterface(__uuidof(IHTMLElement),
                                                     reinterpret_cast<void**>(out));
}

HRESULT HtmlElement::get_innerHTML(BSTR* out) {
  std::u16string html;
  Serialize(node_, html);
  return ReturnBstr(html, out);
}

HRESULT HtmlElement::get_innerText(BSTR* out) {
  // Elements outside the body's text (TITLE, SCRIPT) give their own text.
  if (node_.text_begin == node_.text_end && !node_.children().empty()) {
    // An element with no body text but with children gives the raw text of its descendants; an
    // element with no children at all still goes to the page's InnerText below.
    return ReturnBstr(RawText(node_), out);
  }
  return ReturnBstr(document_->page().InnerText(node_), out);
}

HRESULT HtmlElement::get_outerText(BSTR* out) { return get_innerText(out); }

HRESULT HtmlElement::get_sourceIndex(LONG* out) {
  const auto& elements = document_->page().elements();
  // A linear search of the page's element list. The index is the node's position there, and a node
  // absent from the list gives -1.
  const auto it = std::find(elements.begin(), elements.end(), &node_);
  return ReturnLong(it == elements.end() ? -1 : static_cast<long>(it - elements.begin()), out);
}

HRESULT HtmlElement::toString(BSTR* out) {
  // An anchor turns into its resolved href; every other element gives the fixed "[object]".
  if (node_.Is(u"A")) return ReturnBstr(ResolvedAttribute(L"href"), out);
  return ReturnBstr(std::wstring_view(L"[object]"), out);
}

HRESULT HtmlElement::get_children(IDispatch** out) {
  if (!out) return E_POINTER;
  std::vector<page::Node*> nodes;
  // Takes direct element children only and skips text nodes; get_all below takes every element
  // descendant instead.
  for (const auto& child : node_.children()) {
    if (child->IsElement()) nodes.push_back(child.get());
  }
  *out = static_cast<IHTMLElementCollection*>(
      MakeCom<ElementCollection>(document_, std::move(nodes)).Detach());
  return S_OK;
}

HRESULT HtmlElement::get_all(IDispatch** out) {
  if (!out) return E_POINTER;
  std::vector<page::Node*> nodes;
  CollectDescendants(node_, u"", nodes);
  *out = static_cast<IHTMLElementCollection*>(
      MakeCom<ElementCollection>(document_, std::move(nodes)).Detach());
  return S_OK;
}

HRESULT HtmlElement::click() {
  WebBrowserControl* control = document_->control();
  Frame* frame = document_->frame();
  if (!control || !frame) return S_OK;
  // Walks up from this node to the nearest A with an href, so clicking a SPAN inside a link
  // follows that link. With no such A, or with no control or frame, nothing happens and S_OK is
  // still returned.
  for (page::Node* n = &node_; n; n = n->parent()) {
    if (n->Is(u"A") && n->FindAttribute(u"href")) {
      control->FollowLink(*frame, *document_, *n, false);
      break;
    }
  }
  return S_OK;
}

HRESULT HtmlElement::getBoundingClientRect(IHTMLRect** out) {
  if (!out) return E_POINTER;
  // Unrendered nodes give a default Rect; for rendered nodes the document maps the box to viewport
  // coordinates.
  const page::Rect box = node_.rendered ? document_->ToViewport(node_.box) : page::Rect{};
  *out = MakeCom<HtmlRect>(box).Detach();
  return S_OK;
}

HRESULT HtmlElement::get_clientWidth(LONG* out) {
  // BODY and HTML report the viewport size; other elements report their box size, or 0 when
  // unrendered.
  if (node_.Is(u"BODY") || node_.Is(u"HTML")) return ReturnLong(document_->viewport_width(), out);
  return ReturnLong(node_.rendered ? node_.box.Width() : 0, out);
}

HRESULT HtmlElement::get_clientHeight(LONG* out) {
  if (node_.Is(u"BODY") || node_.Is(u"HTML")) return ReturnLong(document_->viewport_height(), out);
  return ReturnLong(node_.rendered ? node_.box.Height() : 0, out);
}

// Borders are not modelled, so both offsets always read 0.
HRESULT HtmlElement::get_clientTop(LONG* out) { return ReturnLong(0, out); }
HRESULT HtmlElement::get_clientLeft(LONG* out) { return ReturnLong(0, out); }

HRESULT HtmlElement::get_scrollTop(LONG* out) {
  // Only BODY and HTML stand for the document's scroll position; other elements read 0 and ignore
  // writes.
  const bool scroller = node_.Is(u"BODY") || node_.Is(u"HTML");
  return ReturnLong(scroller ? document_->scroll().y : 0, out);
}

HRESULT HtmlElement::put_scrollTop(LONG value) {
  // Keeps the current horizontal offset and changes only y; put_scrollLeft below does the reverse.
  if (node_.Is(u"BODY") || node_.Is(u"HTML")) document_->ScrollTo(document_->scroll().x, value);
  return S_OK;
}

HRESULT HtmlElement::get_scrollLeft(LONG* out) {
  const bool scroller = node_.Is(u"BODY") || node_.Is(u"HTML");
  return ReturnLong(scroller ? document_->scroll().x : 0, out);
}

HRESULT HtmlElement::put_scrollLeft(LONG value) {
  if (node_.Is(u"BODY") || node_.Is(u"HTML")) document_->ScrollTo(value, document_->scroll().y);
  return S_OK;
}

HRESULT HtmlElement::get_scrollHeight(LONG* out) {
  // BODY and HTML give the page's content size; other elements give their box size even when
  // unrendered, unlike the offset getters.
  if (node_.Is(u"BODY") || node_.Is(u"HTML"))
    return ReturnLong(document_->page().content_height(), out);
  return ReturnLong(node_.box.Height(), out);
}

HRESULT HtmlElement::get_scrollWidth(LONG* out) {
  if (node_.Is(u"BODY") || node_.Is(u"HTML"))
    return ReturnLong(document_->page().content_width(), out);
  return ReturnLong(node_.box.Width(), out);
}

HRESULT HtmlElement::getElementsByTagName(BSTR tag, IHTMLElementCollection** out) {
  if (!out) return E_POINTER;
  std::vector<page::Node*> nodes;
  // A null tag becomes an empty view, which matches every element descendant.
  CollectDescendants(node_, tag ? AsU16(tag) : std::u16string_view(), nodes);
  *out = MakeCom<ElementCollection>(document_, std::move(nodes)).Detach();
  return S_OK;
}

HRESULT HtmlElement::get_href(BSTR* out) { return ReturnBstr(ResolvedAttribute(L"href"), out); }

HRESULT HtmlElement::put_href(BSTR value) {
  // A null BSTR stores an empty href; it does not remove the attribute.
  node_.SetAttribute(u"href", value ? std::u16string(AsU16(value)) : std::u16string());
  return S_OK;
}

HRESULT HtmlElement::get_target(BSTR* out) { return ReturnAttribute(L"target", out); }
HRESULT HtmlElement::get_name(BSTR* out) { return ReturnAttribute(L"name", out); }
HRESULT HtmlElement::get_rel(BSTR* out) { return ReturnAttribute(L"rel", out); }
HRESULT HtmlElement::get_alt(BSTR* out) { return ReturnAttribute(L"alt", out); }

HRESULT HtmlElement::get_protocol(BSTR* out) {
  const std::wstring href = ResolvedAttribute(L"href");
  // Keeps the resolved href up to and including its first colon, so a value starting "s:" gives
  // "s:"; with no colon the result is an empty string.
  const size_t colon = href.find(L':');
  return ReturnBstr(colon == std::wstring::npos ? std::wstring() : href.substr(0, colon + 1), out);
}

HRESULT HtmlElement::createTextRange(IHTMLTxtRange** out) {
  if (!out) return E_POINTER;
  *out = MakeCom<TextRange>(document_, node_.text_begin, node_.text_end).Detach();
  return S_OK;
}

HRESULT HtmlElement::get_src(BSTR* out) { return ReturnBstr(ResolvedAttribute(L"src"), out); }

// The image size is the layout box size, read even when the node is not rendered.
HRESULT HtmlElement::get_width(LONG* out) { return ReturnLong(node_.box.Width(), out); }
HRESULT HtmlElement::get_height(LONG* out) { return ReturnLong(node_.box.Height(), out); }

}  // namespace standin
