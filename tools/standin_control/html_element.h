// An element of a page. One object per element (the document keeps it while anyone holds it);
// it answers IHTMLElement, IHTMLElement2 and, by tag, IHTMLAnchorElement (A),
// IHTMLBodyElement (BODY), IHTMLImgElement (IMG), IHTMLLinkElement (LINK) and IHTMLFrameBase
// (FRAME, IFRAME), whose IWebBrowser2 is the frame's browser object.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_HTML_ELEMENT_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_HTML_ELEMENT_H_

#include <mshtml.h>
#include <windows.h>

#include <span>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"
#include "guids.h"
#include "html_document.h"
#include "tools/standin_control/page/node.h"

namespace standin {

// Derives from a Stubs base for each interface and overrides the members it implements. Because
// QueryInterface refuses the tag-specific interfaces a node's tag doesn't fit, one class serves
// every tag.
class HtmlElement final
    : public DispatchClass<HtmlElement, Stubs<IHTMLElement>, Stubs<IHTMLElement2>,
                           Stubs<IHTMLAnchorElement>, Stubs<IHTMLBodyElement>,
                           Stubs<IHTMLImgElement>, Stubs<IHTMLLinkElement>, Stubs<IHTMLFrameBase>> {
 public:
  // Holds a reference on the document but binds node by reference, so the node must outlive the
  // element.
  HtmlElement(ComPtr<HtmlDocument> document, page::Node& node);
  // The late-bound names tagName, innerText and href, answered by the same code as the typed
  // getters.
  static std::span<const DispatchMember<HtmlElement>> DispatchMembers();
  // The element behind an interface of ours, or null.
  [[nodiscard]] static HtmlElement* Unwrap(IUnknown* object) noexcept {
    // Works by asking for the private element IID, which QueryOther answers with this object's
    // identity.
    return UnwrapAs<HtmlElement, Stubs<IHTMLElement>>(object, kIidStandinElement);
  }

  // Even a const element hands out a mutable node, because node_ is a reference.
  [[nodiscard]] page::Node& node() const noexcept { return node_; }
  [[nodiscard]] HtmlDocument& document() const noexcept { return *document_; }
  // The href resolved against the document's address.
  [[nodiscard]] std::wstring ResolvedAttribute(const wchar_t* name) const;

  // IHTMLElement
  HRESULT STDMETHODCALLTYPE setAttribute(BSTR name, VARIANT value, LONG flags) override;
  // A missing attribute reads as VT_NULL; flags is ignored.
  HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, LONG flags, VARIANT* out) override;
  HRESULT STDMETHODCALLTYPE removeAttribute(BSTR name, LONG flags, VARIANT_BOOL* out) override;
  HRESULT STDMETHODCALLTYPE get_className(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_id(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_tagName(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_parentElement(IHTMLElement** out) override;
  HRESULT STDMETHODCALLTYPE get_style(IHTMLStyle** out) override;
  HRESULT STDMETHODCALLTYPE get_onclick(VARIANT* out) override;
  HRESULT STDMETHODCALLTYPE get_document(IDispatch** out) override;
  HRESULT STDMETHODCALLTYPE get_title(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE scrollIntoView(VARIANT start) override;
  HRESULT STDMETHODCALLTYPE contains(IHTMLElement* child, VARIANT_BOOL* out) override;
  HRESULT STDMETHODCALLTYPE get_offsetLeft(LONG* out) override;
  HRESULT STDMETHODCALLTYPE get_offsetTop(LONG* out) override;
  HRESULT STDMETHODCALLTYPE get_offsetWidth(LONG* out) override;
  HRESULT STDMETHODCALLTYPE get_offsetHeight(LONG* out) override;
  // BODY for any body descendant, otherwise null.
  HRESULT STDMETHODCALLTYPE get_offsetParent(IHTMLElement** out) override;
  HRESULT STDMETHODCALLTYPE get_innerHTML(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_innerText(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_outerText(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_sourceIndex(LONG* out) override;
  HRESULT STDMETHODCALLTYPE toString(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_children(IDispatch** out) override;
  HRESULT STDMETHODCALLTYPE get_all(IDispatch** out) override;
  // Follows the nearest enclosing A that has an href.
  HRESULT STDMETHODCALLTYPE click() override;
  // IHTMLElement2
  HRESULT STDMETHODCALLTYPE getBoundingClientRect(IHTMLRect** out) override;
  HRESULT STDMETHODCALLTYPE get_clientWidth(LONG* out) override;
  HRESULT STDMETHODCALLTYPE get_clientHeight(LONG* out) override;
  HRESULT STDMETHODCALLTYPE get_clientTop(LONG* out) override;
  HRESULT STDMETHODCALLTYPE get_clientLeft(LONG* out) override;
  // The scroll members act only on BODY and HTML.
  HRESULT STDMETHODCALLTYPE get_scrollTop(LONG* out) override;
  HRESULT STDMETHODCALLTYPE put_scrollTop(LONG value) override;
  HRESULT STDMETHODCALLTYPE get_scrollLeft(LONG* out) override;
  HRESULT STDMETHODCALLTYPE put_scrollLeft(LONG value) override;
  HRESULT STDMETHODCALLTYPE get_scrollHeight(LONG* out) override;
  HRESULT STDMETHODCALLTYPE get_scrollWidth(LONG* out) override;
  HRESULT STDMETHODCALLTYPE get_currentStyle(IHTMLCurrentStyle** out) override;
  HRESULT STDMETHODCALLTYPE get_runtimeStyle(IHTMLStyle** out) override;
  HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR tag, IHTMLElementCollection** out) override;
  // IHTMLAnchorElement
  HRESULT STDMETHODCALLTYPE get_href(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE put_href(BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_target(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_name(BSTR* out) override;
  // Taken from the resolved href, not the raw attribute.
  HRESULT STDMETHODCALLTYPE get_protocol(BSTR* out) override;
  // IHTMLBodyElement
  HRESULT STDMETHODCALLTYPE createTextRange(IHTMLTxtRange** out) override;
  // IHTMLImgElement
  HRESULT STDMETHODCALLTYPE get_src(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_alt(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_width(LONG* out) override;
  HRESULT STDMETHODCALLTYPE get_height(LONG* out) override;
  // IHTMLLinkElement
  HRESULT STDMETHODCALLTYPE get_rel(BSTR* out) override;
  // IHTMLFrameBase (src and name share the anchor's and image's getters by name)

 protected:
  // Answers IIDs the base class doesn't list: the private element IID and, for frame nodes, the
  // browser IIDs.
  void* QueryOther(REFIID iid) noexcept override;
  [[nodiscard]] bool Refuses(REFIID iid) const noexcept;

 public:
  // Public override so that Refuses runs before DispatchClass::QueryInterface.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;

 private:
  // Private, so outside code can't delete an element or create one on the stack.
  ~HtmlElement() override;
  // Writes the raw attribute value, or an empty string when the attribute is absent.
  HRESULT ReturnAttribute(const wchar_t* name, BSTR* out) const;
  // Gives E_POINTER on a null out; otherwise stores value.
  HRESULT ReturnLong(long value, LONG* out) const;

  // Keeps the document alive for as long as this element lives.
  ComPtr<HtmlDocument> document_;
  // Borrowed from the document's page and never owned or freed here.
  page::Node& node_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_HTML_ELEMENT_H_
