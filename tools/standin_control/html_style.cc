/*
 * Reads and writes the style properties of one element. A value set through the interface is kept
 * in the document by SetValue, which also logs the call and repaints the control. Value reads that
 * stored value first and falls back to the element's style attribute, which InlineStyleValue
 * parses. The typed IHTMLStyle getters and setters go through PutText/GetText for BSTR properties
 * and PutVariant/GetVariant for VARIANT properties. The dispatch table adds late-bound zoom and
 * display.
 */
#include "html_style.h"

#include "bstr.h"
#include "call_log.h"
#include "dispatch_helpers.h"
#include "text.h"
#include "variant.h"
#include "web_browser_control.h"

namespace standin {
namespace {

// Trims with iswspace at both ends, so tabs and line breaks around names and values are dropped
// too.
std::wstring TrimSpace(std::wstring_view text) {
  while (!text.empty() && ::iswspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && ::iswspace(text.back())) text.remove_suffix(1);
  return std::wstring(text);
}

}  // namespace

// Splits the attribute at each ';' and each item at its first ':', so a value may itself hold
// colons. Names are compared without case after trimming, and the first match wins. For "Color:
// red; width:10px" and name "width" the result is "10px". Items with no colon are skipped.
std::wstring InlineStyleValue(const page::Node& node, const std::wstring& name) {
  const std::u16string* style = node.FindAttribute(u"style");
  if (!style) return {};
  const std::wstring_view text = AsWide(*style);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L';', start);
    if (end == std::wstring_view::npos) end = text.size();
    const std::wstring_view item = text.substr(start, end - start);
    const size_t colon = item.find(L':');
    if (colon != std::wstring_view::npos && EqualsNoCase(TrimSpace(item.substr(0, colon)), name)) {
      return TrimSpace(item.substr(colon + 1));
    }
    // After the last item, end is the text size, so start goes past it and the loop ends; a
    // trailing ';' is handled the same way.
    start = end + 1;
  }
  return {};
}

std::span<const DispatchMember<HtmlStyle>> HtmlStyle::DispatchMembers() {
  static constexpr DispatchMember<HtmlStyle> kMembers[] = {
      {L"zoom", 1,
       [](HtmlStyle& s, WORD flags, DISPPARAMS& params, VARIANT* out) {
         // A put or putref on zoom takes the first argument and goes through put_zoom; any other
         // flag reads the value.
         if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
           VARIANT* value = Argument(params, 0);
           return value ? s.put_zoom(*value) : DISP_E_BADPARAMCOUNT;
         }
         return s.get_zoom(out);
       }},
      {L"display", 2,
       [](HtmlStyle& s, WORD, DISPPARAMS&, VARIANT* out) {
         // display is answered as a read whatever the flags are.
         return ReturnStringVariant(s.Value(L"display"), out);
       }},
  };
  return kMembers;
}

std::wstring HtmlStyle::Value(const std::wstring& name) const {
  // An empty stored value counts as unset, so storing "" makes the attribute's value show through
  // again.
  std::wstring value = document_->StyleValue(node_, name);
  return value.empty() ? InlineStyleValue(node_, name) : value;
}

HRESULT HtmlStyle::SetValue(const std::wstring& name, std::wstring value) {
  WebBrowserControl* control = document_->control();
  // With no control the log uses id 0, and the repaint below is skipped.
  LogCall(control ? control->id() : 0, "StylePut",
          LogFields().Add("element", AsWide(node_.tag())).Add("name", name).Add("value", value));
  document_->SetStyleValue(node_, name, std::move(value));
  if (control) control->Repaint();
  return S_OK;
}

HRESULT HtmlStyle::PutText(const wchar_t* name, BSTR value) {
  // A null BSTR stores an empty value. The length comes from SysStringLen, so embedded null
  // characters are kept.
  return SetValue(name, value ? std::wstring(value, ::SysStringLen(value)) : std::wstring());
}

HRESULT HtmlStyle::GetText(const wchar_t* name, BSTR* out) const {
  return ReturnBstr(Value(name), out);
}

HRESULT HtmlStyle::PutVariant(const wchar_t* name, const VARIANT& value) {
  // Text the variant already carries is stored as it is. Any other type is converted to a BSTR by
  // OLE, so for example the integer 100 is stored as "100".
  if (const std::optional<std::wstring> text = VariantText(&value)) return SetValue(name, *text);
  VARIANT copy;
  ::VariantInit(&copy);
  if (FAILED(::VariantChangeType(&copy, const_cast<VARIANT*>(&value), 0, VT_BSTR))) {
    return E_INVALIDARG;
  }
  // Adopt takes ownership of the converted string, so it is freed when text goes out of scope.
  const Bstr text = Bstr::Adopt(V_BSTR(&copy));
  return SetValue(name, std::wstring(text.View()));
}

HRESULT HtmlStyle::GetVariant(const wchar_t* name, VARIANT* out) const {
  if (!out) return E_POINTER;
  // Every value, numbers included, goes back as a BSTR variant.
  V_VT(out) = VT_BSTR;
  return ReturnBstr(Value(name), &V_BSTR(out));
}

HRESULT HtmlStyle::get_cssText(BSTR* out) {
  const std::u16string* style = node_.FindAttribute(u"style");
  // Returns the attribute text unchanged, so values set through this interface do not show up
  // here.
  return ReturnBstr(style ? AsWide(*style) : std::wstring_view(), out);
}

HRESULT HtmlStyle::toString(BSTR* out) { return ReturnBstr(std::wstring_view(L"[object]"), out); }

}  // namespace standin
