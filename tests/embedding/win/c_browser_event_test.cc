// The event sink reads only arguments of the count and types its events declare: a control (or
// anything that reaches the sink) sending fewer, other or null arguments changes nothing and
// writes through no pointer it was not given.
#include "embedding/win/c_browser_event.h"

#include <exdispid.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/win/scoped_bstr.h"
#include "hosting_window/c_browser_wnd.h"

namespace {

// A hosting window without a window or control that records what the sink asks of it.
class RecordingWindow : public CBrowserWnd {
 public:
  // Each override records its call as one line of text, so a test can compare the exact order of
  // what reached the window.
  std::int32_t GetRoutingId() const noexcept override { return 1; }
  void OnStatusText(const std::wstring& text) override { calls.push_back(L"status " + text); }
  void OnTitleChange(const std::wstring& title) override { calls.push_back(L"title " + title); }
  void OnSecurityIcon(std::int32_t icon) override {
    calls.push_back(L"security " + std::to_wstring(icon));
  }
  // Returning false makes the sink cancel the control's own new window, as
  // WellFormedEventsReachTheWindow checks.
  bool ShouldBrowseInControl(const std::wstring& url, const std::wstring&) override {
    calls.push_back(L"browse? " + url);
    return browse_in_control;
  }
  std::vector<std::wstring> calls;
  bool browse_in_control = true;
};

// Stands in for the control when connecting: it has no connection point, so the sink keeps only
// its window.
class NoEventsControl : public IUnknown {
 public:
  // Answers only IUnknown. AddRef and Release return constants and free nothing, because the
  // object is a fixture member.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

// Arguments as a control passes them, added in that order: the last parameter first.
class Arguments {
 public:
  Arguments() = default;
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  // A null text gives a VT_BSTR with a null pointer, for the null-argument cases. Any other text
  // is copied into a ScopedBstr held in strings_, so the pointer stays valid while the arguments
  // are in use.
  Arguments& Bstr(const wchar_t* text) {
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = text ? strings_.emplace_back(text).Get() : nullptr;
    Push(v);
    return *this;
  }
  // The argument is a reference to a VARIANT that holds the string. The navigation events require
  // this form, so a plain BSTR address counts as malformed. inner_ is a deque, so the referenced
  // VARIANT never moves as more are added.
  Arguments& BstrByRef(const wchar_t* text) {
    VARIANT& inner = inner_.emplace_back();
    ::VariantInit(&inner);
    V_VT(&inner) = VT_BSTR;
    V_BSTR(&inner) = strings_.emplace_back(text).Get();
    VARIANT v;
    V_VT(&v) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&v) = &inner;
    Push(v);
    return *this;
  }
  // Only the type and value are set. These VARIANTs own nothing, so they are never cleared.
  Arguments& Int(LONG value) {
    VARIANT v;
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    Push(v);
    return *this;
  }
  Arguments& Dispatch(IDispatch* dispatch) {
    VARIANT v;
    V_VT(&v) = VT_DISPATCH;
    V_DISPATCH(&v) = dispatch;
    Push(v);
    return *this;
  }
  // The sink answers by writing through this pointer, which is why each test checks the caller's
  // VARIANT_BOOL afterwards.
  Arguments& Cancel(VARIANT_BOOL* cancel) {
    VARIANT v;
    V_VT(&v) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&v) = cancel;
    Push(v);
    return *this;
  }
  Arguments& Empty() {
    VARIANT v;
    ::VariantInit(&v);
    Push(v);
    return *this;
  }
  // The pointer into args_ is taken on every call, because a later Push may reallocate the vector.
  // DISPPARAMS holds the arguments last parameter first, so rgvarg[0] is the first one added, and
  // no named arguments are given.
  DISPPARAMS* params() {
    params_.rgvarg = args_.data();
    params_.cArgs = static_cast<UINT>(args_.size());
    return &params_;
  }

 private:
  void Push(const VARIANT& v) { args_.push_back(v); }
  std::vector<VARIANT> args_;
  // Referred to by the arguments: never moved.
  std::deque<base::win::ScopedBstr> strings_;
  std::deque<VARIANT> inner_;
  DISPPARAMS params_{};
};

class CBrowserEventTest : public testing::Test {
 protected:
  // The view is marked shown because a hidden view reports no status text, as the last test
  // checks. Connect's result is discarded: the fake control has no connection point.
  CBrowserEventTest() {
    CAdfilter::ResetProcessState();
    static_cast<void>(sink_.Connect(
        reinterpret_cast<IWebBrowser2*>(static_cast<IUnknown*>(&control_)), &window_));
    window_.set_visibility(CBrowserWnd::kShown);
  }
  // Invokes the sink as a control would: no named arguments, and no result, exception or
  // argument-error slots.
  HRESULT Fire(DISPID id, DISPPARAMS* params) {
    return sink_.Invoke(id, IID_NULL, 0, DISPATCH_METHOD, params, nullptr, nullptr, nullptr);
  }
  NoEventsControl control_;
  RecordingWindow window_;
  CBrowserEvent sink_;
};

TEST_F(CBrowserEventTest, NoArgumentsAtAllIsAnInvalidCall) {
  // A null DISPPARAMS is refused outright, and nothing reaches the window.
  EXPECT_EQ(Fire(DISPID_STATUSTEXTCHANGE, nullptr), E_INVALIDARG);
  EXPECT_TRUE(window_.calls.empty());
}

TEST_F(CBrowserEventTest, WellFormedEventsReachTheWindow) {
  Arguments status;
  status.Bstr(L"http://a.test/link");
  EXPECT_EQ(Fire(DISPID_STATUSTEXTCHANGE, status.params()), S_OK);
  Arguments lock;
  lock.Int(2);
  Fire(DISPID_SETSECURELOCKICON, lock.params());
  VARIANT_BOOL cancel = VARIANT_FALSE;
  Arguments open;
  // The engine marks the window as the user's (NWMF_FIRST | NWMF_USERINITED): the pop-up filter
  // lets it by.
  open.Bstr(L"http://b.test/").Bstr(L"http://a.test/").Int(6).Cancel(&cancel).Empty();
  window_.browse_in_control = false;
  Fire(DISPID_NEWWINDOW3, open.params());
  // The window is asked about bstrUrl (b.test), not about the context address.
  EXPECT_EQ(window_.calls, (std::vector<std::wstring>{L"status http://a.test/link", L"security 2",
                                                      L"browse? http://b.test/"}));
  EXPECT_EQ(cancel, VARIANT_TRUE) << "the browser took the address";
}

TEST_F(CBrowserEventTest, MalformedArgumentsChangeNothing) {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  struct Case {
    const char* name;
    DISPID id;
    std::function<void(Arguments&)> build;
  };
  // Each case has too few or too many arguments, a wrong type or a null where a string or pointer
  // belongs. The sink still answers S_OK but does nothing.
  const Case cases[] = {
      {"status text without its text", DISPID_STATUSTEXTCHANGE, [](Arguments&) {}},
      {"status text as a number", DISPID_STATUSTEXTCHANGE, [](Arguments& a) { a.Int(5); }},
      {"status text null", DISPID_STATUSTEXTCHANGE, [](Arguments& a) { a.Bstr(nullptr); }},
      {"status text and more", DISPID_STATUSTEXTCHANGE,
       [](Arguments& a) { a.Bstr(L"http://x/").Int(1); }},
      {"lock state as text", DISPID_SETSECURELOCKICON, [](Arguments& a) { a.Bstr(L"2"); }},
      {"new window with its address missing", DISPID_NEWWINDOW3,
       [&](Arguments& a) { a.Bstr(L"http://b/").Int(6).Cancel(&cancel).Empty(); }},
      {"new window with a null address", DISPID_NEWWINDOW3,
       [&](Arguments& a) { a.Bstr(nullptr).Bstr(L"http://a/").Int(6).Cancel(&cancel).Empty(); }},
      {"new window with no cancel pointer", DISPID_NEWWINDOW3,
       [](Arguments& a) {
         a.Bstr(L"http://b/").Bstr(L"http://a/").Int(0).Cancel(nullptr).Empty();
       }},
      {"new window's cancel as a number", DISPID_NEWWINDOW3,
       [](Arguments& a) { a.Bstr(L"http://b/").Bstr(L"http://a/").Int(0).Int(0).Empty(); }},
      {"navigation with the address not by reference", DISPID_BEFORENAVIGATE2,
       [&](Arguments& a) {
         a.Cancel(&cancel).Empty().Empty().Empty().Empty().Bstr(L"about:config").Dispatch(nullptr);
       }},
      {"navigation one argument short", DISPID_BEFORENAVIGATE2,
       [&](Arguments& a) {
         a.Cancel(&cancel).Empty().Empty().Empty().BstrByRef(L"about:config").Dispatch(nullptr);
       }},
      {"completion without its frame", DISPID_NAVIGATECOMPLETE2,
       [](Arguments& a) { a.BstrByRef(L"http://a/"); }},
      {"failure with the status as text", DISPID_NAVIGATEERROR,
       [&](Arguments& a) {
         a.Cancel(&cancel).BstrByRef(L"404").Empty().BstrByRef(L"http://a/").Dispatch(nullptr);
       }},
      {"title as a number", DISPID_TITLECHANGE, [](Arguments& a) { a.Int(3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_.calls.clear();
    cancel = VARIANT_FALSE;
    Arguments args;
    c.build(args);
    EXPECT_EQ(Fire(c.id, args.params()), S_OK);
    // A completion's own report (the security state) may come; nothing from the page does.
    for (const std::wstring& call : window_.calls) EXPECT_EQ(call.rfind(L"security", 0), 0u);
    EXPECT_EQ(cancel, VARIANT_FALSE);
  }
}

TEST_F(CBrowserEventTest, AnAboutAddressIsCancelledEvenWithoutAFrameToRedirect) {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  Arguments args;
  // BeforeNavigate2 declares pDisp, URL, Flags, TargetFrameName, PostData, Headers and Cancel.
  // Added last first, the four Empty entries are Headers, PostData, TargetFrameName and Flags. An
  // upper-case about: address is still cancelled, so the scheme is matched without regard to case.
  args.Cancel(&cancel).Empty().Empty().Empty().Empty().BstrByRef(L"ABOUT:config").Dispatch(nullptr);
  EXPECT_EQ(Fire(DISPID_BEFORENAVIGATE2, args.params()), S_OK);
  EXPECT_EQ(cancel, VARIANT_TRUE);

  cancel = VARIANT_FALSE;
  Arguments blank;
  blank.Cancel(&cancel).Empty().Empty().Empty().Empty().BstrByRef(L"About:Blank").Dispatch(nullptr);
  Fire(DISPID_BEFORENAVIGATE2, blank.params());
  EXPECT_EQ(cancel, VARIANT_FALSE) << "about:blank in any case passes";
}

TEST_F(CBrowserEventTest, WithoutItsWindowTheSinkCancelsEveryNewWindow) {
  CBrowserEvent unconnected;
  VARIANT_BOOL cancel2 = VARIANT_FALSE;
  IDispatch* opened = nullptr;
  Arguments two;
  VARIANT ppdisp;
  V_VT(&ppdisp) = VT_BYREF | VT_DISPATCH;
  V_DISPATCHREF(&ppdisp) = &opened;
  two.Cancel(&cancel2);
  DISPPARAMS* params = two.params();
  // NewWindow2 takes (ppDisp, Cancel), so rgvarg[0] is Cancel and rgvarg[1] a by-reference
  // IDispatch. Arguments has no helper for the latter, so its variants are copied and ppdisp is
  // appended.
  std::vector<VARIANT> args(params->rgvarg, params->rgvarg + params->cArgs);
  args.push_back(ppdisp);
  DISPPARAMS with_window = {args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  EXPECT_EQ(unconnected.Invoke(DISPID_NEWWINDOW2, IID_NULL, 0, DISPATCH_METHOD, &with_window,
                               nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(cancel2, VARIANT_TRUE);

  VARIANT_BOOL cancel3 = VARIANT_FALSE;
  Arguments three;
  three.Bstr(L"http://b/").Bstr(L"http://a/").Int(0).Cancel(&cancel3).Empty();
  unconnected.Invoke(DISPID_NEWWINDOW3, IID_NULL, 0, DISPATCH_METHOD, three.params(), nullptr,
                     nullptr, nullptr);
  EXPECT_EQ(cancel3, VARIANT_TRUE);
  // The unconnected sink cancels both kinds of new window and hands the control no window of its
  // own.
  EXPECT_EQ(opened, nullptr);
}

TEST_F(CBrowserEventTest, PageTextIsBoundedAndAHiddenViewReportsNoStatus) {
  const std::wstring long_link = L"http://a.test/" + std::wstring(10000, L'x');
  Arguments status;
  status.Bstr(long_link.c_str());
  Fire(DISPID_STATUSTEXTCHANGE, status.params());
  ASSERT_EQ(window_.calls.size(), 1u);
  // A 10000-character link reaches the window cut to 2083 characters after the "status " prefix.
  EXPECT_EQ(window_.calls[0].size(), std::wstring(L"status ").size() + 2083);

  window_.calls.clear();
  window_.set_visibility(CBrowserWnd::kHidden);
  Fire(DISPID_STATUSTEXTCHANGE, status.params());
  EXPECT_TRUE(window_.calls.empty());
}

}  // namespace
