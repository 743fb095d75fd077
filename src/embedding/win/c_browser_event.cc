#include "embedding/win/c_browser_event.h"

#include <exdispid.h>
#include <mshtml.h>
#include <servprov.h>
#include <tlogstg.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/win/dispatch_arguments.h"
#include "base/win/ordinal_text.h"
#include "base/win/scoped_bstr.h"
#include "base/win/scoped_variant.h"
#include "hosting_window/c_browser_wnd.h"

namespace {

using base::win::DispatchArgument;
using base::win::EqualsNoCase;
using base::win::StartsWithNoCase;

// Longest address and page text taken from an event (the hosting window's address limit), and
// longest title.
constexpr UINT kMaxUrlChars = CBrowserWnd::kMaxUrlChars;
constexpr UINT kMaxTitleChars = 4096;

// The string of a BSTR argument, or of a VARIANT-by-reference holding one; null when absent.
BSTR StringOf(VARIANT* arg) noexcept {
  if (!arg) return nullptr;
  if (V_VT(arg) == VT_BSTR) return V_BSTR(arg);
  if (V_VT(arg) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(arg) &&
      V_VT(V_VARIANTREF(arg)) == VT_BSTR) {
    return V_BSTR(V_VARIANTREF(arg));
  }
  return nullptr;
}

std::wstring Bounded(BSTR text, UINT max_chars) {
  return std::wstring(text, std::min(::SysStringLen(text), max_chars));
}

bool IsScriptUrl(const std::wstring& url) {
  return StartsWithNoCase(url, L"javascript:") || StartsWithNoCase(url, L"vbscript:");
}

}  // namespace

CBrowserEvent* CBrowserEvent::Make() { return new CBrowserEvent(); }

CBrowserEvent::~CBrowserEvent() { Disconnect(); }

bool CBrowserEvent::Connect(IWebBrowser2* control, CBrowserWnd* window) {
  if (!control) return false;
  window_ = window;
  const auto container = base::win::ComPtr<IWebBrowser2>(control).As<IConnectionPointContainer>();
  if (!container) return false;
  base::win::ComPtr<IConnectionPoint> point;
  if (FAILED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put()))) return false;
  DWORD cookie = 0;
  if (FAILED(point->Advise(static_cast<IDispatch*>(this), &cookie))) return false;
  connection_point_ = std::move(point);
  cookie_ = cookie;
  return true;
}

void CBrowserEvent::Disconnect() {
  teardown_flag_.store(1);
  if (connection_point_) static_cast<void>(connection_point_->Unadvise(cookie_));
  connection_point_.Reset();
  cookie_ = 0;
  last_security_state_ = 0;
  previous_back_count_ = 0;
  top_level_seen_ = false;
  top_navigation_pending_ = false;
  last_navigate_error_ = kNoNavigateError;
  last_failed_url_.clear();
}

void CBrowserEvent::OnWindowMessage(WPARAM /*wparam*/, LPARAM /*lparam*/) {}

STDMETHODIMP CBrowserEvent::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
    *out = static_cast<IDispatch*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP CBrowserEvent::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP CBrowserEvent::Invoke(DISPID id, REFIID /*iid*/, LCID /*locale*/, WORD /*flags*/,
                                   DISPPARAMS* params, VARIANT* /*result*/,
                                   EXCEPINFO* /*exception*/, UINT* /*arg_error*/) {
  if (!params) return E_INVALIDARG;
  if (id == DISPID_DOCUMENTCOMPLETE || id == DISPID_NAVIGATEERROR) {
    // The about:blank load of a teardown has ended (or cannot): the teardown goes on.
    if (teardown_flag_.load() == 0) teardown_flag_.store(1);
  }
  // New windows that no user action explains end here.
  if (filter_.FilterEvent(id, params)) return S_OK;
  // A closing view reports nothing more (its teardown loads about:blank), and its page opens no
  // window: left alone, the control would open one of its own.
  if (!window_ || window_->closing()) {
    const UINT count = id == DISPID_NEWWINDOW2 ? 2 : id == DISPID_NEWWINDOW3 ? 5 : 0;
    if (VARIANT* const cancel =
            count ? DispatchArgument(*params, count, 1, VT_BYREF | VT_BOOL) : nullptr;
        cancel && V_BOOLREF(cancel)) {
      *V_BOOLREF(cancel) = VARIANT_TRUE;
    }
    return S_OK;
  }
  switch (id) {
    case DISPID_STATUSTEXTCHANGE:
      OnStatusTextChange(*params);
      break;
    case DISPID_TITLECHANGE:
      OnTitleChange(*params);
      break;
    case DISPID_BEFORENAVIGATE2:
      OnBeforeNavigate2(*params);
      break;
    case DISPID_NEWWINDOW2:
      // The popup flag of the window: set while the context menu's Open in New Window runs.
      OnNewWindow(*params, window_ && window_->popup_flag() != 0);
      break;
    case DISPID_NAVIGATECOMPLETE2:
      HandleNavigateComplete2(*params);
      break;
    case DISPID_DOCUMENTCOMPLETE:
      OnDocumentComplete(*params);
      break;
    case DISPID_SETSECURELOCKICON:
      OnSetSecureLockIcon(*params);
      break;
    case DISPID_NAVIGATEERROR:
      HandleNavigateError(*params);
      break;
    case DISPID_NEWWINDOW3:
      OnNewWindow3(*params);
      break;
    default:
      break;
  }
  return S_OK;
}

CBrowserEvent::FrameKind CBrowserEvent::KindOf(IDispatch* frame) const {
  if (!frame) return FrameKind::kNone;
  base::win::ComPtr<IWebBrowser2> browser;
  const HRESULT hr =
      frame->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(browser.Put()));
  if (hr == E_NOINTERFACE) return FrameKind::kNone;
  if (FAILED(hr) || !browser) return FrameKind::kFailed;
  IWebBrowser2* const control = window_->browser();
  if (!control) return FrameKind::kSubFrame;
  if (browser.Get() == control) return FrameKind::kTopLevel;
  // COM identity: the same object may hand out more than one IWebBrowser2 pointer.
  const auto a = browser.As<IUnknown>();
  const auto b = base::win::ComPtr<IWebBrowser2>(control).As<IUnknown>();
  return a && a.Get() == b.Get() ? FrameKind::kTopLevel : FrameKind::kSubFrame;
}

std::uint32_t CBrowserEvent::BackCount() const {
  IWebBrowser2* const control = window_->browser();
  if (!control) return 0;
  const auto services = base::win::ComPtr<IWebBrowser2>(control).As<IServiceProvider>();
  if (!services) return 0;
  base::win::ComPtr<ITravelLogStg> travel_log;
  if (FAILED(services->QueryService(__uuidof(ITravelLogStg), __uuidof(ITravelLogStg),
                                    reinterpret_cast<void**>(travel_log.Put()))) ||
      !travel_log) {
    return 0;
  }
  DWORD count = 0;
  if (FAILED(travel_log->GetCount(TLEF_RELATIVE_BACK, &count))) return 0;
  return count;
}

void CBrowserEvent::OnStatusTextChange(DISPPARAMS& params) {
  // StatusTextChange(BSTR Text)
  const BSTR text = StringOf(DispatchArgument(params, 1, 0, VT_BSTR));
  if (!text || window_->visibility() == CBrowserWnd::kHidden) return;
  window_->OnStatusText(Bounded(text, kMaxUrlChars));
}

void CBrowserEvent::OnTitleChange(DISPPARAMS& params) {
  // TitleChange(BSTR Text)
  // Before the first page, and while a top-level navigation is under way (the control then shows
  // the address as a title, for a page the view may already have committed), no title is the
  // page's.
  if (!top_level_seen_ || top_navigation_pending_) return;
  if (window_->visibility() == CBrowserWnd::kShown) window_->FindServerWindow();
  const BSTR text = StringOf(DispatchArgument(params, 1, 0, VT_BSTR));
  if (!text) return;
  if (IWebBrowser2* const control = window_->browser()) {
    base::win::ScopedBstr location;
    if (SUCCEEDED(control->get_LocationURL(location.Put())) && location.Get() &&
        ::SysStringLen(location.Get()) > 0) {
      window_->SetCurrentUrl(Bounded(location.Get(), kMaxUrlChars));
    }
  }
  if (const auto title = window_->AcceptTitle(Bounded(text, kMaxTitleChars))) {
    window_->OnTitleChange(*title);
  }
}

void CBrowserEvent::OnBeforeNavigate2(DISPPARAMS& params) {
  // BeforeNavigate2(IDispatch* pDisp, VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName,
  //                 VARIANT* PostData, VARIANT* Headers, VARIANT_BOOL* Cancel)
  VARIANT* const frame_arg = DispatchArgument(params, 7, 0, VT_DISPATCH);
  const BSTR url_text = StringOf(DispatchArgument(params, 7, 1, VT_BYREF | VT_VARIANT));
  VARIANT* const cancel = DispatchArgument(params, 7, 6, VT_BYREF | VT_BOOL);
  if (!url_text || !cancel || !V_BOOLREF(cancel)) return;
  const std::wstring url = Bounded(url_text, kMaxUrlChars);
  IDispatch* const frame = frame_arg ? V_DISPATCH(frame_arg) : nullptr;
  if (StartsWithNoCase(url, L"about:") && !EqualsNoCase(url, L"about:blank")) {
    // No engine page other than the empty one: the frame shows about:blank instead.
    *V_BOOLREF(cancel) = VARIANT_TRUE;
    base::win::ComPtr<IWebBrowser2> frame_browser;
    if (frame && SUCCEEDED(frame->QueryInterface(IID_IWebBrowser2,
                                                 reinterpret_cast<void**>(frame_browser.Put())))) {
      base::win::ScopedVariant blank;
      V_VT(blank.Get()) = VT_BSTR;
      V_BSTR(blank.Get()) = ::SysAllocString(L"about:blank");
      frame_browser->Navigate2(blank.Get(), nullptr, nullptr, nullptr, nullptr);
    }
    return;
  }
  if (KindOf(frame) != FrameKind::kTopLevel) return;
  if (!EqualsNoCase(url, L"about:blank") && !IsScriptUrl(url) && window_->TakeRecentCtrlClick()) {
    // A Ctrl-clicked link: the browser opens it in a new tab; this view stays.
    *V_BOOLREF(cancel) = VARIANT_TRUE;
    window_->Navigate(url, /*in_new_window=*/true, /*delete_cache_entry=*/false, /*force=*/true);
    return;
  }
  if (!IsScriptUrl(url)) top_navigation_pending_ = true;
}

void CBrowserEvent::HandleNavigateComplete2(DISPPARAMS& params) {
  // NavigateComplete2(IDispatch* pDisp, VARIANT* URL)
  VARIANT* const frame_arg = DispatchArgument(params, 2, 0, VT_DISPATCH);
  const BSTR url_text = StringOf(DispatchArgument(params, 2, 1, VT_BYREF | VT_VARIANT));
  const std::uint32_t back_count = BackCount();
  const bool grew = back_count > previous_back_count_;
  const FrameKind kind = KindOf(frame_arg ? V_DISPATCH(frame_arg) : nullptr);
  const std::wstring url = url_text ? Bounded(url_text, kMaxUrlChars) : std::wstring();
  if (kind == FrameKind::kTopLevel || kind == FrameKind::kSubFrame) {
    if (kind == FrameKind::kTopLevel) {
      top_level_seen_ = true;
      top_navigation_pending_ = false;
      window_->EndHistoryTravel();
      if (url_text) window_->OnNavigateComplete(url, grew, false);
      if (const HWND window = window_->hwnd()) {
        ::PostMessageW(window, CBrowserWnd::kMsgReadEncoding, 0, 0);
      }
    } else if (grew && url_text) {
      window_->OnInPageNavigate(url);
    }
    previous_back_count_ = back_count;
  }
  window_->UiActivateOnce();
  window_->OnSecurityIcon(last_security_state_);
  if (kind == FrameKind::kTopLevel && CBrowserWnd::IsControlErrorPage(url) &&
      last_navigate_error_ != kNoNavigateError) {
    // Reported once: the error page that follows must not report it again.
    const std::int32_t status = last_navigate_error_;
    last_navigate_error_ = kNoNavigateError;
    window_->OnNavigateError(status, std::exchange(last_failed_url_, std::wstring()));
  }
}

void CBrowserEvent::HandleNavigateError(DISPPARAMS& params) {
  // NavigateError(IDispatch* pDisp, VARIANT* URL, VARIANT* TargetFrameName,
  //               VARIANT* StatusCode, VARIANT_BOOL* Cancel)
  VARIANT* const frame_arg = DispatchArgument(params, 5, 0, VT_DISPATCH);
  VARIANT* const status = DispatchArgument(params, 5, 3, VT_BYREF | VT_VARIANT);
  IWebBrowser2* const control = window_->browser();
  if (!control || !frame_arg || !V_DISPATCH(frame_arg) || !status || !V_VARIANTREF(status) ||
      V_VT(V_VARIANTREF(status)) != VT_I4) {
    return;
  }
  base::win::ComPtr<IWebBrowser2> frame;
  if (FAILED(V_DISPATCH(frame_arg)->QueryInterface(IID_IWebBrowser2,
                                                   reinterpret_cast<void**>(frame.Put()))) ||
      frame.Get() != control) {
    return;
  }
  top_navigation_pending_ = false;
  last_navigate_error_ = V_I4(V_VARIANTREF(status));
  const BSTR url = StringOf(DispatchArgument(params, 5, 1, VT_BYREF | VT_VARIANT));
  last_failed_url_ = url ? Bounded(url, kMaxUrlChars) : std::wstring();
}

void CBrowserEvent::OnDocumentComplete(DISPPARAMS& params) {
  // DocumentComplete(IDispatch* pDisp, VARIANT* URL)
  VARIANT* const frame_arg = DispatchArgument(params, 2, 0, VT_DISPATCH);
  if (!frame_arg || !V_DISPATCH(frame_arg)) return;
  if (KindOf(V_DISPATCH(frame_arg)) == FrameKind::kTopLevel) {
    top_navigation_pending_ = false;
    window_->OnDocumentComplete();
  }
  window_->ReapplyZoom();
}

void CBrowserEvent::OnSetSecureLockIcon(DISPPARAMS& params) {
  // SetSecureLockIcon(long SecureLockIcon)
  VARIANT* const state = DispatchArgument(params, 1, 0, VT_I4);
  if (!state) return;
  if (!window_->server_window() && window_->visibility() == CBrowserWnd::kShown) {
    window_->FindServerWindow();
  }
  last_security_state_ = V_I4(state);
  window_->OnSecurityIcon(last_security_state_);
}

void CBrowserEvent::OnNewWindow(DISPPARAMS& params, bool popup) {
  // NewWindow2(IDispatch** ppDisp, VARIANT_BOOL* Cancel)
  VARIANT* const disp = DispatchArgument(params, 2, 0, VT_BYREF | VT_DISPATCH);
  VARIANT* const cancel = DispatchArgument(params, 2, 1, VT_BYREF | VT_BOOL);
  if (!disp || !cancel || !V_BOOLREF(cancel) || !V_DISPATCHREF(disp)) return;
  base::win::ComPtr<IDispatch> new_window = window_->RequestWindowForPage(popup);
  if (!new_window) {
    // Refused: the control opens no window of its own either.
    *V_BOOLREF(cancel) = VARIANT_TRUE;
    return;
  }
  *V_DISPATCHREF(disp) = new_window.Detach();
  *V_BOOLREF(cancel) = VARIANT_FALSE;
}

void CBrowserEvent::OnNewWindow3(DISPPARAMS& params) {
  // NewWindow3(IDispatch** ppDisp, VARIANT_BOOL* Cancel, DWORD dwFlags, BSTR bstrUrlContext,
  //            BSTR bstrUrl)
  VARIANT* const cancel = DispatchArgument(params, 5, 1, VT_BYREF | VT_BOOL);
  const BSTR context = StringOf(DispatchArgument(params, 5, 3, VT_BSTR));
  const BSTR url = StringOf(DispatchArgument(params, 5, 4, VT_BSTR));
  if (!cancel || !V_BOOLREF(cancel) || !context || !url) return;
  const std::wstring address = Bounded(url, kMaxUrlChars);
  if (!window_->ShouldBrowseInControl(address, address)) *V_BOOLREF(cancel) = VARIANT_TRUE;
}
