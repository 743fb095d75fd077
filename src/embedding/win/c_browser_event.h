// CBrowserEvent: a view's sink for the WebBrowser control's events (DWebBrowserEvents2). Owned by
// the view's hosting window and used on its control thread only; it counts no references.
//
// It turns the control's events into calls on the hosting window's virtual operations: commits
// (with the travel log telling whether the control's history grew), frame navigations, titles,
// status text, the security state, failed navigations, and pages asking for new windows. It
// also filters navigations: "about:" addresses other than about:blank show about:blank, and a
// Ctrl-clicked link opens in a new tab through the browser.
//
// Every argument is checked (count and type) before it is read; a missing or mistyped one makes
// the event a no-op. Texts from the page are bounded before they go further.
#ifndef TESSEL_EMBEDDING_WIN_C_BROWSER_EVENT_H_
#define TESSEL_EMBEDDING_WIN_C_BROWSER_EVENT_H_

#include <exdisp.h>
#include <ocidl.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "base/win/com_ptr.h"
#include "interception/c_adfilter.h"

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

  // The status of a failed navigation that is no failure.
  static constexpr std::int32_t kNoNavigateError = 200;
  // Control thread, for each single GoForward of a history replay: the control's back list grows
  // by one entry that is no new page.
  void CountReplayedForwardStep() noexcept { ++previous_back_count_; }
  // Control thread: the control was stopped; a navigation under way ends without its events.
  void OnStopped() noexcept { top_navigation_pending_ = false; }

  // The operation behind the hosting window's message 0x9402.
  virtual void OnWindowMessage(WPARAM wparam, LPARAM lparam);

  // IUnknown (owned by the hosting window: no counting)
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* arg_error) override;

 private:
  enum class FrameKind { kNone, kTopLevel, kSubFrame, kFailed };

  void OnNewWindow(DISPPARAMS& params, bool popup);
  void OnNewWindow3(DISPPARAMS& params);
  void OnStatusTextChange(DISPPARAMS& params);
  void OnTitleChange(DISPPARAMS& params);
  void OnBeforeNavigate2(DISPPARAMS& params);
  void HandleNavigateComplete2(DISPPARAMS& params);
  void HandleNavigateError(DISPPARAMS& params);
  void OnDocumentComplete(DISPPARAMS& params);
  void OnSetSecureLockIcon(DISPPARAMS& params);
  // Whether frame is the control itself (the top-level frame) or one of its frames.
  [[nodiscard]] FrameKind KindOf(IDispatch* frame) const;
  // The control's back-entry count from its travel log; 0 without one.
  [[nodiscard]] std::uint32_t BackCount() const;

  CAdfilter filter_;  // sees every event first
  base::win::ComPtr<IConnectionPoint> connection_point_;
  DWORD cookie_ = 0;
  CBrowserWnd* window_ = nullptr;
  std::atomic<int> teardown_flag_ = 1;
  std::int32_t last_security_state_ = 0;
  std::uint32_t previous_back_count_ = 0;
  bool top_level_seen_ = false;
  // From a top-level BeforeNavigate2 that went ahead to that navigation's end (or a stop): the
  // control's location and title are not yet those of the page the view has committed.
  bool top_navigation_pending_ = false;
  std::int32_t last_navigate_error_ = kNoNavigateError;
  std::wstring last_failed_url_;  // the address that last_navigate_error_ is about
};

#endif  // TESSEL_EMBEDDING_WIN_C_BROWSER_EVENT_H_
