// The pop-up filter reading events as the control fires them: a request it blocks is consumed
// with its Cancel set, one it allows goes on to the sink; the user's action comes from mouse
// messages and held keys.
#include "interception/c_adfilter.h"

#include <exdisp.h>
#include <exdispid.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "base/win/scoped_bstr.h"
#include "interception/popup_rules.h"

namespace {

// NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl), last parameter first.
struct NewWindow3Event {
  // Arguments are stored last first: args[0] is the URL, args[1] the context, args[2] the flags,
  // args[3] Cancel by reference, args[4] the opened-window pointer by reference. The VARIANTs
  // borrow the BSTRs, which the ScopedBstr members free.
  NewWindow3Event(DWORD flags, const wchar_t* context) : context_text(context) {
    V_VT(&args[0]) = VT_BSTR;
    V_BSTR(&args[0]) = url.Get();
    V_VT(&args[1]) = VT_BSTR;
    V_BSTR(&args[1]) = context_text.Get();
    V_VT(&args[2]) = VT_UI4;
    V_UI4(&args[2]) = flags;
    V_VT(&args[3]) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&args[3]) = &cancel;
    V_VT(&args[4]) = VT_BYREF | VT_DISPATCH;
    V_DISPATCHREF(&args[4]) = &opened;
    // rgvarg, no named arguments, five positional arguments.
    params = {args, nullptr, 5, 0};
  }
  base::win::ScopedBstr url{L"http://a.test/pop.html"};
  base::win::ScopedBstr context_text;
  IDispatch* opened = nullptr;
  // Starts false, so a test sees whether the filter wrote Cancel.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT args[5] = {};
  DISPPARAMS params{};
};

// NewWindow2(ppDisp, Cancel).
struct NewWindow2Event {
  // NewWindow2 in the same reversed order: args[0] Cancel, args[1] the opened-window pointer.
  NewWindow2Event() {
    V_VT(&args[0]) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&args[0]) = &cancel;
    V_VT(&args[1]) = VT_BYREF | VT_DISPATCH;
    V_DISPATCHREF(&args[1]) = &opened;
    params = {args, nullptr, 2, 0};
  }
  IDispatch* opened = nullptr;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT args[2] = {};
  DISPPARAMS params{};
};

class CAdfilterTest : public testing::Test {
 protected:
  // Gesture and new_window3_seen belong to the process, and keyboard state to the thread, so both
  // are cleared before and after each test. The child sits inside the host; outside_ is an
  // unrelated window.
  void SetUp() override {
    CAdfilter::ResetProcessState();
    BYTE keys[256] = {};
    ::SetKeyboardState(keys);
    host_ = ::CreateWindowExW(0, L"Static", L"host", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                              nullptr, nullptr);
    child_ = ::CreateWindowExW(0, L"Static", L"page", WS_CHILD, 0, 0, 10, 10, host_, nullptr,
                               nullptr, nullptr);
    outside_ = ::CreateWindowExW(0, L"Static", L"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
  }
  void TearDown() override {
    ::DestroyWindow(outside_);
    ::DestroyWindow(host_);
    BYTE keys[256] = {};
    ::SetKeyboardState(keys);
    CAdfilter::ResetProcessState();
  }
  // A message with only its window and kind set, fed to the gesture tracker with host_ as the
  // view.
  void Mouse(UINT message, HWND window) {
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    CAdfilter::TrackGesture(msg, host_);
  }
  void HoldControl(bool held) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    // The high bit of a key's byte marks it held.
    keys[VK_CONTROL] = held ? 0x80 : 0;
    ::SetKeyboardState(keys);
  }
  CAdfilter filter_;
  HWND host_ = nullptr;
  HWND child_ = nullptr;
  HWND outside_ = nullptr;
};

// No gesture and no user flag: FilterEvent returns true, the event is consumed, Cancel is set, and
// the arrival of a NewWindow3 is remembered.
TEST_F(CAdfilterTest, AWindowNoActionExplainsIsCancelledAndConsumed) {
  NewWindow3Event event(popup::kNwmfFirst, L"http://a.test/");
  EXPECT_TRUE(filter_.FilterEvent(DISPID_NEWWINDOW3, &event.params));
  EXPECT_EQ(event.cancel, VARIANT_TRUE);
  EXPECT_TRUE(CAdfilter::new_window3_seen());
}

// A click outside the host does not count, a button-up inside it starts a click gesture, a move
// keeps it, and then the window is allowed: false, with Cancel left alone.
TEST_F(CAdfilterTest, AClickInTheViewExplainsTheNextWindow) {
  Mouse(WM_LBUTTONDOWN, outside_);
  EXPECT_EQ(CAdfilter::gesture(), popup::kNoGesture) << "a click elsewhere";
  Mouse(WM_LBUTTONUP, child_);
  EXPECT_EQ(CAdfilter::gesture(), popup::kClickGesture);
  Mouse(WM_MOUSEMOVE, child_);
  EXPECT_EQ(CAdfilter::gesture(), popup::kClickGesture) << "a move keeps it";
  NewWindow3Event event(popup::kNwmfFirst, L"http://a.test/");
  EXPECT_FALSE(filter_.FilterEvent(DISPID_NEWWINDOW3, &event.params));
  EXPECT_EQ(event.cancel, VARIANT_FALSE);

  // A different button's press ends the gesture.
  Mouse(WM_RBUTTONDOWN, child_);
  EXPECT_EQ(CAdfilter::gesture(), popup::kNoGesture) << "another button ends it";
}

// For an HTML dialog a plain click is not enough and the request is blocked; with Ctrl held the
// same request passes.
TEST_F(CAdfilterTest, AnHtmlDialogNeedsCtrlAfterAPlainClick) {
  Mouse(WM_LBUTTONUP, child_);
  NewWindow3Event plain(popup::kNwmfFirst | popup::kNwmfUserInited | popup::kNwmfHtmlDialog,
                        L"http://a.test/");
  EXPECT_TRUE(filter_.FilterEvent(DISPID_NEWWINDOW3, &plain.params));
  EXPECT_EQ(plain.cancel, VARIANT_TRUE);

  HoldControl(true);
  NewWindow3Event ctrl(popup::kNwmfFirst | popup::kNwmfUserInited | popup::kNwmfHtmlDialog,
                       L"http://a.test/");
  EXPECT_FALSE(filter_.FilterEvent(DISPID_NEWWINDOW3, &ctrl.params));
  EXPECT_EQ(ctrl.cancel, VARIANT_FALSE);
}

// Before any NewWindow3 a NewWindow2 is blocked; once a NewWindow3 has been seen, NewWindow2
// passes untouched. Here the user-initiated flag alone lets the NewWindow3 through.
TEST_F(CAdfilterTest, NewWindow2IsFilteredOnlyUntilANewWindow3IsSeen) {
  NewWindow2Event before;
  EXPECT_TRUE(filter_.FilterEvent(DISPID_NEWWINDOW2, &before.params));
  EXPECT_EQ(before.cancel, VARIANT_TRUE);

  NewWindow3Event allowed(popup::kNwmfFirst | popup::kNwmfUserInited, L"http://a.test/");
  EXPECT_FALSE(filter_.FilterEvent(DISPID_NEWWINDOW3, &allowed.params));
  NewWindow2Event after;
  EXPECT_FALSE(filter_.FilterEvent(DISPID_NEWWINDOW2, &after.params));
  EXPECT_EQ(after.cancel, VARIANT_FALSE);
}

// A title change is a listed frequent event and keeps the gesture; document completion is unlisted
// and ends it.
TEST_F(CAdfilterTest, OtherEventsUseTheActionUpAndMalformedRequestsAreNotRead) {
  Mouse(WM_LBUTTONDOWN, child_);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_FALSE(filter_.FilterEvent(DISPID_TITLECHANGE, &none));
  EXPECT_EQ(CAdfilter::gesture(), popup::kClickGesture) << "a listed frequent event";
  EXPECT_FALSE(filter_.FilterEvent(DISPID_DOCUMENTCOMPLETE, &none));
  EXPECT_EQ(CAdfilter::gesture(), popup::kNoGesture) << "an unlisted event";

  // A request with its arguments short: nothing of it is read, and nothing written through its
  // pointers.
  NewWindow3Event event(popup::kNwmfFirst, L"http://a.test/");
  // With cArgs 4 the opened-window pointer in args[4] is no longer counted, so the request is
  // short.
  event.params.cArgs = 4;
  static_cast<void>(filter_.FilterEvent(DISPID_NEWWINDOW3, &event.params));
  EXPECT_EQ(event.cancel, VARIANT_FALSE);
  EXPECT_EQ(event.opened, nullptr);
}

}  // namespace
