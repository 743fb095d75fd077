// CBrowserEvent: a view's sink for the WebBrowser control's events (DWebBrowserEvents2). Owned by
// the view's hosting window and used on its control thread only; it counts no references.
//
// This sink connects to the control, so that the control has a listener from its in-place
// activation to its teardown, and handles the events the hosting window itself depends on: a
// page asking for a new window (the hosting window gets one from the main thread) and the end of
// the about:blank load that finishes a teardown. The other events reach the hosting window's
// virtual operations as the navigation code adds them.
#ifndef TESSEL_EMBEDDING_WIN_C_BROWSER_EVENT_H_
#define TESSEL_EMBEDDING_WIN_C_BROWSER_EVENT_H_

#include <exdisp.h>
#include <ocidl.h>
#include <windows.h>

#include <atomic>

#include "base/win/com_ptr.h"

class CBrowserWnd;

class CBrowserEvent : public IDispatch {
 public:
  // The factory the container site uses.
  [[nodiscard]] static CBrowserEvent* Make();

  CBrowserEvent() = default;
  CBrowserEvent(const CBrowserEvent&) = delete;
  CBrowserEvent& operator=(const CBrowserEvent&) = delete;
  virtual ~CBrowserEvent();

  // Control thread: listens to control's events for window. False when the control offers no
  // event connection point.
  bool Connect(IWebBrowser2* control, CBrowserWnd* window);
  // Control thread: stops listening; the teardown flag is set.
  void Disconnect();
  // Any thread, once the control thread is gone without disconnecting (it was ended): forgets
  // the connection without calling into a control whose apartment no longer runs.
  void Abandon() noexcept {
    static_cast<void>(connection_point_.Detach());
    cookie_ = 0;
  }

  // 0 while a teardown waits for the control to finish loading about:blank; 1 otherwise.
  [[nodiscard]] int teardown_flag() const noexcept { return teardown_flag_.load(); }
  void set_teardown_flag(int value) noexcept { teardown_flag_.store(value); }

  // The operation behind the hosting window's message 0x9402.
  virtual void OnWindowMessage(WPARAM wparam, LPARAM lparam);

  // IUnknown (owned by the hosting window: no counting)
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* arg_error) override;

 private:
  void OnNewWindow(DISPPARAMS& params, bool popup);

  base::win::ComPtr<IConnectionPoint> connection_point_;
  DWORD cookie_ = 0;
  CBrowserWnd* window_ = nullptr;
  std::atomic<int> teardown_flag_ = 1;
};

#endif  // TESSEL_EMBEDDING_WIN_C_BROWSER_EVENT_H_
