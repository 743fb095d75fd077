// The window of a document (document.parentWindow): its document, location, event, frames
// (the window is its own frames collection: item by number or name gives the frame's window),
// parent and top, and what scripts would call: open, close, alert, navigate.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_HTML_WINDOW_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_HTML_WINDOW_H_

#include <mshtml.h>
#include <windows.h>

#include <span>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"
#include "html_document.h"

namespace standin {

class HtmlWindow final : public DispatchClass<HtmlWindow, Stubs<IHTMLWindow2>> {
 public:
  explicit HtmlWindow(ComPtr<HtmlDocument> document) : document_(std::move(document)) {}
  static std::span<const DispatchMember<HtmlWindow>> DispatchMembers();

  [[nodiscard]] HtmlDocument& document() const noexcept { return *document_; }

  // IHTMLFramesCollection2
  HRESULT STDMETHODCALLTYPE item(VARIANT* index, VARIANT* result) override;
  HRESULT STDMETHODCALLTYPE get_length(LONG* out) override;
  // IHTMLWindow2
  HRESULT STDMETHODCALLTYPE get_frames(IHTMLFramesCollection2** out) override;
  HRESULT STDMETHODCALLTYPE alert(BSTR message) override;
  HRESULT STDMETHODCALLTYPE get_location(IHTMLLocation** out) override;
  HRESULT STDMETHODCALLTYPE close() override;
  HRESULT STDMETHODCALLTYPE get_name(BSTR* out) override;
  HRESULT STDMETHODCALLTYPE get_parent(IHTMLWindow2** out) override;
  HRESULT STDMETHODCALLTYPE open(BSTR url, BSTR name, BSTR features, VARIANT_BOOL replace,
                                 IHTMLWindow2** out) override;
  HRESULT STDMETHODCALLTYPE get_self(IHTMLWindow2** out) override;
  HRESULT STDMETHODCALLTYPE get_top(IHTMLWindow2** out) override;
  HRESULT STDMETHODCALLTYPE get_window(IHTMLWindow2** out) override;
  HRESULT STDMETHODCALLTYPE navigate(BSTR url) override;
  HRESULT STDMETHODCALLTYPE get_document(IHTMLDocument2** out) override;
  HRESULT STDMETHODCALLTYPE get_event(IHTMLEventObj** out) override;
  HRESULT STDMETHODCALLTYPE get_closed(VARIANT_BOOL* out) override;
  HRESULT STDMETHODCALLTYPE toString(BSTR* out) override;

 private:
  ~HtmlWindow() override;
  HRESULT ReturnSelf(IHTMLWindow2** out);

  ComPtr<HtmlDocument> document_;
};

// The window of a frame's current document, or null.
[[nodiscard]] ComPtr<HtmlWindow> WindowOfFrame(Frame* frame);

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_HTML_WINDOW_H_
