// IHTMLStyle and IHTMLStyle3 of one element (element.style): display, visibility, colours, size
// and zoom, stored with the document; the element's style attribute gives the first values.
// Setting the body's zoom scales the page.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_HTML_STYLE_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_HTML_STYLE_H_

#include <mshtml.h>
#include <windows.h>

#include <span>
#include <string>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"
#include "html_document.h"

namespace standin {

// The value of one property in an element's style attribute ("a: b; c: d"), or empty.
[[nodiscard]] std::wstring InlineStyleValue(const page::Node& node, const std::wstring& name);

class HtmlStyle final : public DispatchClass<HtmlStyle, Stubs<IHTMLStyle>, Stubs<IHTMLStyle3>> {
 public:
  HtmlStyle(ComPtr<HtmlDocument> document, page::Node& node)
      : document_(std::move(document)), node_(node) {}
  static std::span<const DispatchMember<HtmlStyle>> DispatchMembers();

  // The value of a property: set through the interface, else from the style attribute.
  [[nodiscard]] std::wstring Value(const std::wstring& name) const;
  HRESULT SetValue(const std::wstring& name, std::wstring value);

  // IHTMLStyle
  HRESULT STDMETHODCALLTYPE put_display(BSTR v) override { return PutText(L"display", v); }
  HRESULT STDMETHODCALLTYPE get_display(BSTR* out) override { return GetText(L"display", out); }
  HRESULT STDMETHODCALLTYPE put_visibility(BSTR v) override { return PutText(L"visibility", v); }
  HRESULT STDMETHODCALLTYPE get_visibility(BSTR* out) override {
    return GetText(L"visibility", out);
  }
  HRESULT STDMETHODCALLTYPE put_color(VARIANT v) override { return PutVariant(L"color", v); }
  HRESULT STDMETHODCALLTYPE get_color(VARIANT* out) override { return GetVariant(L"color", out); }
  HRESULT STDMETHODCALLTYPE put_backgroundColor(VARIANT v) override {
    return PutVariant(L"background-color", v);
  }
  HRESULT STDMETHODCALLTYPE get_backgroundColor(VARIANT* out) override {
    return GetVariant(L"background-color", out);
  }
  HRESULT STDMETHODCALLTYPE put_width(VARIANT v) override { return PutVariant(L"width", v); }
  HRESULT STDMETHODCALLTYPE get_width(VARIANT* out) override { return GetVariant(L"width", out); }
  HRESULT STDMETHODCALLTYPE put_height(VARIANT v) override { return PutVariant(L"height", v); }
  HRESULT STDMETHODCALLTYPE get_height(VARIANT* out) override { return GetVariant(L"height", out); }
  HRESULT STDMETHODCALLTYPE get_cssText(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE toString(BSTR* out) override;
  // IHTMLStyle3
  HRESULT STDMETHODCALLTYPE put_zoom(VARIANT v) override { return PutVariant(L"zoom", v); }
  HRESULT STDMETHODCALLTYPE get_zoom(VARIANT* out) override { return GetVariant(L"zoom", out); }

 private:
  HRESULT PutText(const wchar_t* name, BSTR value);
  HRESULT GetText(const wchar_t* name, BSTR* out) const;
  HRESULT PutVariant(const wchar_t* name, const VARIANT& value);
  HRESULT GetVariant(const wchar_t* name, VARIANT* out) const;

  ComPtr<HtmlDocument> document_;
  page::Node& node_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_HTML_STYLE_H_
