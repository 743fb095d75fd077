// IHTMLRenderStyle: how a highlight segment is drawn. Every property keeps what the host set.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_RENDER_STYLE_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_RENDER_STYLE_H_

#include <mshtml.h>
#include <windows.h>

#include <span>
#include <string>

#include "com_class.h"
#include "com_stubs.h"
#include "guids.h"

namespace standin {

// Stores each IHTMLRenderStyle property as the host set it. The colour properties take VARIANTs,
// kept as their text or as a decimal number. Every getter hands back a string, as VT_BSTR for the
// VARIANT ones; only rendering priority is kept as a number.
class RenderStyle final : public DispatchClass<RenderStyle, Stubs<IHTMLRenderStyle>> {
 public:
  // An empty list: this class declares no members to be looked up by name.
  static std::span<const DispatchMember<RenderStyle>> DispatchMembers() { return {}; }
  // Recovers the RenderStyle behind an interface pointer through kIidStandinRenderStyle, the IID
  // that QueryOther answers with this object.
  [[nodiscard]] static RenderStyle* Unwrap(IUnknown* object) noexcept {
    return UnwrapAs<RenderStyle, Stubs<IHTMLRenderStyle>>(object, kIidStandinRenderStyle);
  }

  // Read-only views of the stored text. Nothing is parsed here, so a colour may be a name, a hex
  // string or a number's digits.
  [[nodiscard]] const std::wstring& text_color() const noexcept { return text_color_; }
  [[nodiscard]] const std::wstring& background() const noexcept { return background_; }
  [[nodiscard]] const std::wstring& decoration() const noexcept { return decoration_; }
  [[nodiscard]] const std::wstring& default_selection() const noexcept {
    return default_selection_;
  }
  [[nodiscard]] long priority() const noexcept { return priority_; }

  HRESULT STDMETHODCALLTYPE put_textLineThroughStyle(BSTR v) override {
    return Keep(line_through_, v);
  }
  HRESULT STDMETHODCALLTYPE get_textLineThroughStyle(BSTR* out) override {
    return Give(line_through_, out);
  }
  HRESULT STDMETHODCALLTYPE put_textUnderlineStyle(BSTR v) override { return Keep(underline_, v); }
  HRESULT STDMETHODCALLTYPE get_textUnderlineStyle(BSTR* out) override {
    return Give(underline_, out);
  }
  HRESULT STDMETHODCALLTYPE put_textEffect(BSTR v) override { return Keep(effect_, v); }
  HRESULT STDMETHODCALLTYPE get_textEffect(BSTR* out) override { return Give(effect_, out); }
  HRESULT STDMETHODCALLTYPE put_textColor(VARIANT v) override { return Keep(text_color_, v); }
  HRESULT STDMETHODCALLTYPE get_textColor(VARIANT* out) override { return Give(text_color_, out); }
  HRESULT STDMETHODCALLTYPE put_textBackgroundColor(VARIANT v) override {
    return Keep(background_, v);
  }
  HRESULT STDMETHODCALLTYPE get_textBackgroundColor(VARIANT* out) override {
    return Give(background_, out);
  }
  HRESULT STDMETHODCALLTYPE put_textDecorationColor(VARIANT v) override {
    return Keep(decoration_color_, v);
  }
  HRESULT STDMETHODCALLTYPE get_textDecorationColor(VARIANT* out) override {
    return Give(decoration_color_, out);
  }
  // Any LONG is accepted, negative values included; the default is 0.
  HRESULT STDMETHODCALLTYPE put_renderingPriority(LONG v) override {
    priority_ = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_renderingPriority(LONG* out) override {
    if (!out) return E_POINTER;
    *out = priority_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_defaultTextSelection(BSTR v) override {
    return Keep(default_selection_, v);
  }
  HRESULT STDMETHODCALLTYPE get_defaultTextSelection(BSTR* out) override {
    return Give(default_selection_, out);
  }
  HRESULT STDMETHODCALLTYPE put_textDecoration(BSTR v) override { return Keep(decoration_, v); }
  HRESULT STDMETHODCALLTYPE get_textDecoration(BSTR* out) override {
    return Give(decoration_, out);
  }

 protected:
  // Only the private IID is answered here; it is what lets Unwrap find this object from an
  // IUnknown.
  void* QueryOther(REFIID iid) noexcept override {
    return iid == kIidStandinRenderStyle ? Identity() : nullptr;
  }

 private:
  static HRESULT Keep(std::wstring& field, BSTR value);
  static HRESULT Keep(std::wstring& field, const VARIANT& value);
  static HRESULT Give(const std::wstring& field, BSTR* out);
  static HRESULT Give(const std::wstring& field, VARIANT* out);

  // These four are kept only for their getters: none of the accessors above returns them.
  std::wstring line_through_;
  std::wstring underline_;
  std::wstring effect_;
  std::wstring text_color_;
  std::wstring background_;
  std::wstring decoration_color_;
  std::wstring default_selection_;
  std::wstring decoration_;
  long priority_ = 0;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_RENDER_STYLE_H_
