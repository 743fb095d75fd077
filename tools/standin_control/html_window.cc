/*
 * Implements a document's script window and its frames collection on top of the HtmlDocument the
 * window holds. Frames are found through the document's FrameBrowser list. WindowOfFrame maps each
 * frame to the window of that frame's current document, and parent, top and item use it to cross
 * between frames. Script actions are handed to the WebBrowserControl or the Frame: alert, close
 * and open go to the control, and navigate goes to the frame. Methods that return this window take
 * a new reference through ReturnSelf.
 */
#include "html_window.h"
#include <shobjidl.h>

#include "bstr.h"
#include "call_log.h"
#include "dispatch_helpers.h"
#include "frame.h"
#include "frame_browser.h"
#include "html_event_object.h"
#include "html_location.h"
#include "text.h"
#include "url_util.h"
#include "variant.h"
#include "web_browser_control.h"

namespace standin {

ComPtr<HtmlWindow> WindowOfFrame(Frame* frame) {
  // A frame with no document yet has no window.
  if (!frame || !frame->document()) return nullptr;
  return frame->document()->Window();
}

// Runs when the last reference goes. document_ is still alive here because members are destroyed
// after the destructor body.
HtmlWindow::~HtmlWindow() { document_->ForgetWindow(); }

std::span<const DispatchMember<HtmlWindow>> HtmlWindow::DispatchMembers() {
  static constexpr DispatchMember<HtmlWindow> kMembers[] = {
      {L"document", 1,
       [](HtmlWindow& w, WORD, DISPPARAMS&, VARIANT* out) {
         // The dispatch ids are 1 for document, 2 for event and 3 for length. When no event is in
         // progress, event returns VT_NULL rather than an empty dispatch.
         if (!out) return S_OK;
         V_VT(out) = VT_DISPATCH;
         return w.document_->QueryInterface(IID_IDispatch,
                                            reinterpret_cast<void**>(&V_DISPATCH(out)));
       }},
      {L"event", 2,
       [](HtmlWindow& w, WORD, DISPPARAMS&, VARIANT* out) {
         if (!out) return S_OK;
         HtmlEventObject* event = w.document_->event();
         if (!event) {
           V_VT(out) = VT_NULL;
           return S_OK;
         }
         V_VT(out) = VT_DISPATCH;
         return event->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&V_DISPATCH(out)));
       }},
      {L"length", 3,
       [](HtmlWindow& w, WORD, DISPPARAMS&, VARIANT* out) {
         return ReturnLongVariant(w.document_->frame_count(), out);
       }},
  };
  return kMembers;
}

HRESULT HtmlWindow::ReturnSelf(IHTMLWindow2** out) {
  if (!out) return E_POINTER;
  *out = this;
  AddRef();
  return S_OK;
}

HRESULT HtmlWindow::item(VARIANT* index, VARIANT* result) {
  if (!index || !result) return E_INVALIDARG;
  ::VariantInit(result);
  FrameBrowser* found = nullptr;
  // Looks up a name first, with a case-sensitive comparison against each frame's name; for example
  // "menu" finds the frame named "menu". Only when the index gives no text is it read as a number
  // and passed to FrameBrowserAt.
  if (const std::optional<std::wstring> name = VariantText(index)) {
    for (int i = 0; i < document_->frame_count() && !found; ++i) {
      FrameBrowser* browser = document_->FrameBrowserAt(i);
      if (browser && browser->GetFrame().name() == *name) found = browser;
    }
  } else if (const std::optional<long> number = VariantLong(index)) {
    found = document_->FrameBrowserAt(static_cast<int>(*number));
  }
  // An unknown name or index gives E_INVALIDARG. A frame that has no document gives E_FAIL.
  if (!found) return E_INVALIDARG;
  const ComPtr<HtmlWindow> window = WindowOfFrame(&found->GetFrame());
  if (!window) return E_FAIL;
  V_VT(result) = VT_DISPATCH;
  return window->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&V_DISPATCH(result)));
}

HRESULT HtmlWindow::get_length(LONG* out) {
  if (!out) return E_POINTER;
  *out = document_->frame_count();
  return S_OK;
}

HRESULT HtmlWindow::get_frames(IHTMLFramesCollection2** out) {
  if (!out) return E_POINTER;
  *out = this;
  AddRef();
  return S_OK;
}

HRESULT HtmlWindow::alert(BSTR message) {
  WebBrowserControl* control = document_->control();
  if (!control) return E_FAIL;
  // A null message is shown as empty text.
  control->ShowScriptMessage(*document_, message ? std::wstring(message) : std::wstring());
  return S_OK;
}

HRESULT HtmlWindow::get_location(IHTMLLocation** out) { return document_->get_location(out); }

HRESULT HtmlWindow::close() {
  WebBrowserControl* control = document_->control();
  Frame* frame = document_->frame();
  // Only a top-level window closes the control. In a child frame, or without a frame or control,
  // the call does nothing and still succeeds.
  if (!control || !frame || !frame->is_top()) return S_OK;
  control->CloseFromScript();
  return S_OK;
}

HRESULT HtmlWindow::get_name(BSTR* out) {
  Frame* frame = document_->frame();
  return ReturnBstr(frame ? frame->name() : std::wstring(), out);
}

HRESULT HtmlWindow::get_parent(IHTMLWindow2** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  Frame* frame = document_->frame();
  // A window with no frame, or a top frame, is its own parent.
  if (!frame || !frame->parent()) return ReturnSelf(out);
  const ComPtr<HtmlWindow> parent = WindowOfFrame(frame->parent());
  return parent ? parent->ReturnSelf(out) : E_FAIL;
}

HRESULT HtmlWindow::get_top(IHTMLWindow2** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  Frame* frame = document_->frame();
  while (frame && frame->parent()) frame = frame->parent();
  const ComPtr<HtmlWindow> top = frame ? WindowOfFrame(frame) : nullptr;
  return top ? top->ReturnSelf(out) : ReturnSelf(out);
}

HRESULT HtmlWindow::get_self(IHTMLWindow2** out) { return ReturnSelf(out); }
HRESULT HtmlWindow::get_window(IHTMLWindow2** out) { return ReturnSelf(out); }

// Only the URL is used; the name, features and replace flag are ignored, and out stays null even
// on success. The URL is resolved against this document's address, which also serves as the
// context and the referrer.
HRESULT HtmlWindow::open(BSTR url, BSTR, BSTR, VARIANT_BOOL, IHTMLWindow2** out) {
  if (out) *out = nullptr;
  WebBrowserControl* control = document_->control();
  if (!control) return E_FAIL;
  NewWindowRequest request;
  request.url = CombineUrl(document_->url(), url ? std::wstring(url) : std::wstring());
  request.flags = NWMF_FIRST;
  request.context = document_->url();
  request.referrer = document_->url();
  control->OpenNewWindow(request);
  return S_OK;
}

HRESULT HtmlWindow::navigate(BSTR url) {
  Frame* frame = document_->frame();
  // A null URL fails. A relative URL is resolved against the current document before the frame
  // navigates.
  if (!frame || !url) return E_FAIL;
  NavigationRequest request;
  request.url = CombineUrl(document_->url(), std::wstring(url));
  request.referrer = document_->url();
  return frame->Navigate(std::move(request));
}

HRESULT HtmlWindow::get_document(IHTMLDocument2** out) {
  if (!out) return E_POINTER;
  return document_->QueryInterface(__uuidof(IHTMLDocument2), reinterpret_cast<void**>(out));
}

HRESULT HtmlWindow::get_event(IHTMLEventObj** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  HtmlEventObject* event = document_->event();
  // With no event in progress, the result is null and the call still succeeds.
  if (!event) return S_OK;
  *out = event;
  event->AddRef();
  return S_OK;
}

HRESULT HtmlWindow::get_closed(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = document_->closed() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT HtmlWindow::toString(BSTR* out) {
  return ReturnBstr(std::wstring_view(L"[object Window]"), out);
}

}  // namespace standin
