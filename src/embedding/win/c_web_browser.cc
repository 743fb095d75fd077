/*
 * Implements the process-wide container site. Start must run once before any view. It links the
 * site and the document host handler to each other and allocates the thread-local slot. Until then
 * ThreadWindow returns null and SetThreadWindow does nothing, so per-view requests fall back to
 * the window under construction or the active window, or are refused. Window handles come from
 * CurrentWindow, while script errors and the download manager use ThreadWindow alone. The command
 * target filters script-error and message dialogs, and the service provider hands out only the
 * hosting window's download manager.
 */
#include "embedding/win/c_web_browser.h"

#include <mshtmhst.h>
#include <mshtml.h>

#include <cwchar>

#include "base/win/com_ptr.h"
#include "base/win/scoped_variant.h"
#include "embedding/win/c_browser_event.h"
#include "embedding/win/c_web_browser_ex.h"
#include "hosting_window/c_browser_wnd.h"

CWebBrowser& CWebBrowser::Instance() noexcept {
  // Allocated and never deleted, so the object outlives every control still holding its pointer;
  // static-local initialisation runs the allocation only once, even with concurrent first calls.
  static CWebBrowser* const site = new CWebBrowser();
  return *site;
}

void CWebBrowser::Start() noexcept {
  // tls_index_ is set last, so it also serves as the started flag: a second call returns here, and
  // a call after a failed TlsAlloc (which returns TLS_OUT_OF_INDEXES) runs the set-up again.
  if (tls_index_ != TLS_OUT_OF_INDEXES) return;
  event_sink_factory_ = &CBrowserEvent::Make;
  // The site and the document host handler know each other.
  CWebBrowserEx& handler = CWebBrowserEx::Instance();
  handler.set_site(this);
  set_ui_handler(static_cast<IDocHostUIHandler*>(&handler), static_cast<IDispatch*>(&handler));
  tls_index_ = ::TlsAlloc();
}

HWND CWebBrowser::AttachToView(CBrowserWnd& window, HWND parent, bool marshal,
                               CBrowserWnd* opener) {
  window.AttachSite(event_sink_factory_ ? event_sink_factory_() : nullptr, this, marshal, opener);
  // While StartControlThread runs, callbacks from threads whose slot is still empty resolve to
  // this window through CurrentWindow; cleared once it returns, whether or not it succeeded.
  creating_window_.store(&window);
  const HWND created = window.StartControlThread(parent, this);
  creating_window_.store(nullptr);
  CBrowserWnd* expected = nullptr;
  // Becomes the active window only if none is active: with window A already active, attaching B
  // leaves A active.
  if (created) active_window_.compare_exchange_strong(expected, &window);
  return created;
}

CBrowserWnd* CWebBrowser::ThreadWindow() const noexcept {
  if (tls_index_ == TLS_OUT_OF_INDEXES) return nullptr;
  return static_cast<CBrowserWnd*>(::TlsGetValue(tls_index_));
}

void CWebBrowser::SetThreadWindow(CBrowserWnd* window) noexcept {
  if (tls_index_ != TLS_OUT_OF_INDEXES) ::TlsSetValue(tls_index_, window);
}

CBrowserWnd* CWebBrowser::CurrentWindow() const noexcept {
  if (CBrowserWnd* own = ThreadWindow()) return own;
  if (CBrowserWnd* creating = creating_window_.load()) return creating;
  return active_window_.load();
}

void CWebBrowser::ClearActiveWindow(CBrowserWnd* window) noexcept {
  CBrowserWnd* expected = window;
  active_window_.compare_exchange_strong(expected, nullptr);
}

HWND CWebBrowser::CurrentWindowHandle() const noexcept {
  const CBrowserWnd* window = CurrentWindow();
  return window ? window->hwnd() : nullptr;
}

STDMETHODIMP CWebBrowser::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // One object answers for all six interfaces; IUnknown maps to the IOleClientSite base so every
  // query for IUnknown yields the same identity pointer.
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (iid == IID_IOleInPlaceSite) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (iid == IID_IOleInPlaceFrame) {
    *out = static_cast<IOleInPlaceFrame*>(this);
  } else if (iid == IID_IOleCommandTarget) {
    *out = static_cast<IOleCommandTarget*>(this);
  } else if (iid == IID_IStorage) {
    *out = static_cast<IStorage*>(this);
  } else if (iid == IID_IServiceProvider) {
    *out = static_cast<IServiceProvider*>(this);
  } else if (iid == kDocHostUIHandlerIid && ui_handler_) {
    // Delegated so the handler returns its own IDocHostUIHandler pointer, not one of this
    // object's.
    return ui_handler_->QueryInterface(iid, out);
  } else if (iid == IID_IDispatch && ui_dispatch_) {
    // The document host handler answers the ambient properties. Without one the site has no
    // IDispatch: a success code with a null pointer would send the control through it.
    *out = ui_dispatch_;
  }
  // Any unmatched IID, including the handler IIDs before set_ui_handler ran, leaves *out null and
  // gives E_NOINTERFACE.
  return *out ? S_OK : E_NOINTERFACE;
}

STDMETHODIMP CWebBrowser::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP CWebBrowser::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = CurrentWindowHandle();
  return S_OK;
}

STDMETHODIMP CWebBrowser::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                           LPRECT /*position*/, LPRECT /*clip*/,
                                           LPOLEINPLACEFRAMEINFO frame_info) {
  // The hosting window sizes the control itself, so the rectangles are left as they are.
  if (frame) *frame = static_cast<IOleInPlaceFrame*>(this);
  if (document) *document = nullptr;
  if (frame_info) {
    frame_info->fMDIApp = FALSE;
    frame_info->hwndFrame = CurrentWindowHandle();
    frame_info->haccel = nullptr;
    frame_info->cAccelEntries = 0;
  }
  return S_OK;
}

STDMETHODIMP CWebBrowser::Exec(const GUID* group, DWORD command, DWORD /*options*/, VARIANT* in,
                               VARIANT* out) {
  if (!group || *group != kDocHostCommandHandler) return OLECMDERR_E_NOTSUPPORTED;
  switch (command) {
    case OLECMDID_SHOWSCRIPTERROR:
      // Scripts keep running and no dialog is shown; the view hears of the error.
      if (out) {
        ::VariantClear(out);
        V_VT(out) = VT_BOOL;
        V_BOOL(out) = VARIANT_TRUE;
      }
      // ThreadWindow, not CurrentWindow: the error reaches only the window owning the calling
      // control thread and is dropped when that thread has none.
      if (CBrowserWnd* window = ThreadWindow()) window->OnScriptError(in);
      return S_OK;
    case OLECMDID_SHOWMESSAGE:
      return ShowMessage(in, out);
    default:
      return OLECMDERR_E_NOTSUPPORTED;
  }
}

bool CWebBrowser::IsSuppressedMessage(const wchar_t* text) noexcept {
  // Case-sensitive substring match; the spaces around ActiveX make "an ActiveX control" match but
  // not "ActiveX." at a sentence end. Null text is never suppressed.
  return text && (std::wcsstr(text, L" ActiveX ") || std::wcsstr(text, L"Java Script Error"));
}

HRESULT CWebBrowser::ShowMessage(VARIANT* in, VARIANT* out) noexcept {
  bool suppress = false;
  // The argument is the document showing the message; any missing link on the way to the event
  // object's messageText leaves suppress false.
  if (in && (V_VT(in) == VT_UNKNOWN || V_VT(in) == VT_DISPATCH) && V_UNKNOWN(in)) {
    const auto document = base::win::ComPtr<IUnknown>(V_UNKNOWN(in)).As<IHTMLDocument2>();
    base::win::ComPtr<IHTMLWindow2> window;
    if (document) static_cast<void>(document->get_parentWindow(window.Put()));
    base::win::ComPtr<IHTMLEventObj> event;
    if (window) static_cast<void>(window->get_event(event.Put()));
    if (event) {
      LPOLESTR name = const_cast<LPOLESTR>(L"messageText");
      DISPID id = DISPID_UNKNOWN;
      if (SUCCEEDED(event->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &id))) {
        DISPPARAMS none{};
        base::win::ScopedVariant text;
        if (SUCCEEDED(event->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET,
                                    &none, text.Put(), nullptr, nullptr)) &&
            text.Type() == VT_BSTR) {
          suppress = IsSuppressedMessage(V_BSTR(text.Get()));
        }
      }
    }
  }
  if (out) {
    ::VariantClear(out);
    V_VT(out) = VT_BOOL;
    V_BOOL(out) = suppress ? VARIANT_TRUE : VARIANT_FALSE;
  }
  // S_OK with VARIANT_TRUE tells the control the message was handled, so no dialog appears; the
  // not-supported code lets the control show it as usual.
  return suppress ? S_OK : OLECMDERR_E_NOTSUPPORTED;
}

STDMETHODIMP CWebBrowser::QueryService(REFGUID service, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only the download-manager service requested as that same interface is served; other interfaces
  // of that service are refused too.
  if (service != kDownloadManagerIid || iid != kDownloadManagerIid) return E_NOINTERFACE;
  CBrowserWnd* window = ThreadWindow();
  if (!window) return E_NOINTERFACE;
  return window->QueryDownloadManager(out);
}
