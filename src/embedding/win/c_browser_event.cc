#include "embedding/win/c_browser_event.h"

#include <exdispid.h>

#include "hosting_window/c_browser_wnd.h"

namespace {

// The argument at position index (counted from the first, as the event declares them) when there
// are count of them and it has type vt; null otherwise.
VARIANT* Argument(DISPPARAMS& params, UINT count, UINT index, VARTYPE vt) noexcept {
  if (params.cArgs != count || !params.rgvarg) return nullptr;
  VARIANT* const arg = &params.rgvarg[count - 1 - index];
  return V_VT(arg) == vt ? arg : nullptr;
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
  if (!params) return S_OK;
  switch (id) {
    case DISPID_NEWWINDOW2:
      OnNewWindow(*params, /*popup=*/false);
      break;
    case DISPID_DOCUMENTCOMPLETE:
    case DISPID_NAVIGATEERROR:
      // The about:blank load of a teardown has ended (or cannot): the teardown goes on.
      if (teardown_flag_.load() == 0) teardown_flag_.store(1);
      break;
    default:
      break;
  }
  return S_OK;
}

void CBrowserEvent::OnNewWindow(DISPPARAMS& params, bool popup) {
  // NewWindow2(IDispatch** ppDisp, VARIANT_BOOL* Cancel)
  VARIANT* const disp = Argument(params, 2, 0, VT_BYREF | VT_DISPATCH);
  VARIANT* const cancel = Argument(params, 2, 1, VT_BYREF | VT_BOOL);
  if (!disp || !cancel || !V_BOOLREF(cancel) || !V_DISPATCHREF(disp)) return;
  base::win::ComPtr<IDispatch> new_window;
  if (window_) new_window = window_->RequestWindowForPage(popup);
  if (!new_window) {
    // Refused: the control opens no window of its own either.
    *V_BOOLREF(cancel) = VARIANT_TRUE;
    return;
  }
  *V_DISPATCHREF(disp) = new_window.Detach();
}
