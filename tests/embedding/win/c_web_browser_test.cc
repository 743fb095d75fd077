// The container site: its fixed answers, and the per-thread choice of hosting window.
#include "embedding/win/c_web_browser.h"

#include <gtest/gtest.h>
#include <mshtmhst.h>
#include <windows.h>

#include <thread>

#include "embedding/win/c_web_browser_ex.h"
#include "hosting_window/c_browser_wnd.h"

namespace {

// A hosting window with a real window but no control, recording what the site forwards.
class SiteTestWindow : public CBrowserWnd {
 public:
  // Registers the container class and creates a small popup so hwnd() names a real window the site
  // can hand out; the result of Create is discarded.
  SiteTestWindow() {
    XWnd::RegisterContainerClass();
    static_cast<void>(Create(RECT{0, 0, 10, 10}, L"site test", WS_POPUP, nullptr, nullptr));
  }
  // Destroys the window only when one was created.
  ~SiteTestWindow() override {
    if (const HWND window = hwnd()) ::DestroyWindow(window);
  }
  std::int32_t GetRoutingId() const noexcept override { return 1; }
  void OnScriptError(VARIANT* /*error*/) override { ++script_errors; }
  // Counts each forwarded query and declines with a null result, so tests see whether the site
  // asked without receiving an object.
  HRESULT QueryDownloadManager(void** out) override {
    ++download_manager_queries;
    *out = nullptr;
    return E_NOINTERFACE;
  }
  int script_errors = 0;
  int download_manager_queries = 0;
};

// Both SetUp and TearDown clear the thread and active windows because the site is one singleton
// shared by every test and thread.
class CWebBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    site_.Start();
    site_.SetThreadWindow(nullptr);
    site_.SetActiveWindow(nullptr);
  }
  void TearDown() override {
    site_.SetThreadWindow(nullptr);
    site_.SetActiveWindow(nullptr);
  }
  CWebBrowser& site_ = CWebBrowser::Instance();
};

TEST_F(CWebBrowserTest, QueryInterfaceAnswersItsSixInterfacesWithoutCounting) {
  struct Case {
    const char* name;
    const IID* iid;
    void* expected;
  };
  // The handler singleton answers for IDocHostUIHandler and IDispatch; IOleWindow is refused, and
  // any refusal must null the out pointer.
  const Case cases[] = {
      {"IUnknown", &IID_IUnknown, static_cast<IOleClientSite*>(&site_)},
      {"IOleClientSite", &IID_IOleClientSite, static_cast<IOleClientSite*>(&site_)},
      {"IOleInPlaceSite", &IID_IOleInPlaceSite, static_cast<IOleInPlaceSite*>(&site_)},
      {"IOleInPlaceFrame", &IID_IOleInPlaceFrame, static_cast<IOleInPlaceFrame*>(&site_)},
      {"IOleCommandTarget", &IID_IOleCommandTarget, static_cast<IOleCommandTarget*>(&site_)},
      {"IStorage", &IID_IStorage, static_cast<IStorage*>(&site_)},
      {"IServiceProvider", &IID_IServiceProvider, static_cast<IServiceProvider*>(&site_)},
      {"IDocHostUIHandler: the handler's", &CWebBrowser::kDocHostUIHandlerIid,
       static_cast<IDocHostUIHandler*>(&CWebBrowserEx::Instance())},
      {"IDispatch: the handler's ambient properties", &IID_IDispatch,
       static_cast<IDispatch*>(&CWebBrowserEx::Instance())},
      {"IOleWindow", &IID_IOleWindow, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sentinel value, so a refusal that leaves the pointer unwritten fails the check against
    // nullptr.
    void* out = reinterpret_cast<void*>(std::uintptr_t{1});
    const HRESULT result = site_.QueryInterface(*c.iid, &out);
    EXPECT_EQ(result, c.expected ? S_OK : E_NOINTERFACE);
    EXPECT_EQ(out, c.expected);
  }
  EXPECT_EQ(site_.AddRef(), 1u);
  EXPECT_EQ(site_.Release(), 1u);
}

TEST_F(CWebBrowserTest, FixedAnswers) {
  IOleContainer* container = reinterpret_cast<IOleContainer*>(std::uintptr_t{1});
  // GetContainer refuses and nulls the sentinel, so the control gets no container.
  EXPECT_EQ(site_.GetContainer(&container), E_NOINTERFACE);
  EXPECT_EQ(container, nullptr);
  EXPECT_EQ(site_.SaveObject(), E_NOTIMPL);
  EXPECT_EQ(site_.ShowObject(), S_OK);
  EXPECT_EQ(site_.OnShowWindow(TRUE), E_NOTIMPL);
  EXPECT_EQ(site_.CanInPlaceActivate(), S_OK);
  EXPECT_EQ(site_.OnUIActivate(), S_OK);
  EXPECT_EQ(site_.OnPosRectChange(nullptr), E_NOTIMPL);
  EXPECT_EQ(site_.SetStatusText(L"x"), S_OK);
  EXPECT_EQ(site_.EnableModeless(TRUE), S_OK);
  EXPECT_EQ(site_.TranslateAccelerator(nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(site_.SetClass(CLSID_NULL), S_OK);
  EXPECT_EQ(site_.Commit(0), E_NOTIMPL);
  EXPECT_EQ(site_.Stat(nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(site_.QueryStatus(nullptr, 0, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);
}

TEST_F(CWebBrowserTest, GetWindowNamesTheCallingThreadsWindowElseTheActiveOne) {
  HWND window = reinterpret_cast<HWND>(std::uintptr_t{1});
  EXPECT_EQ(site_.GetWindow(&window), S_OK);
  // With no thread window and no active one, GetWindow still succeeds and writes a null handle.
  EXPECT_EQ(window, nullptr) << "no view yet";

  SiteTestWindow active;
  SiteTestWindow own;
  site_.SetActiveWindow(&active);
  EXPECT_EQ(site_.GetWindow(&window), S_OK);
  EXPECT_EQ(window, active.hwnd());

  // Once this thread has its own window, it wins over the active one.
  site_.SetThreadWindow(&own);
  EXPECT_EQ(site_.GetWindow(&window), S_OK);
  EXPECT_EQ(window, own.hwnd()) << "the control thread's own, not the active view's";
  OLEINPLACEFRAMEINFO info{};
  IOleInPlaceFrame* frame = nullptr;
  // Sentinel showing GetWindowContext nulls the document window; the frame is the site itself and
  // the frame info names this thread's window with fMDIApp false.
  IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(std::uintptr_t{1});
  EXPECT_EQ(site_.GetWindowContext(&frame, &document, nullptr, nullptr, &info), S_OK);
  EXPECT_EQ(frame, static_cast<IOleInPlaceFrame*>(&site_));
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(info.hwndFrame, own.hwnd());
  EXPECT_FALSE(info.fMDIApp);

  HWND seen_elsewhere = nullptr;
  // A new thread starts with no window of its own, so it falls back to the active window.
  std::thread([&] { site_.GetWindow(&seen_elsewhere); }).join();
  EXPECT_EQ(seen_elsewhere, active.hwnd()) << "another thread has no slot of its own";

  // ClearActiveWindow clears only when given the window that is active; passing any other leaves
  // it set.
  site_.ClearActiveWindow(&own);
  EXPECT_EQ(site_.active_window(), &active) << "only the active window clears itself";
  site_.ClearActiveWindow(&active);
  EXPECT_EQ(site_.active_window(), nullptr);
}

TEST_F(CWebBrowserTest, ExecAnswersOnlyScriptErrorsAndMessages) {
  SiteTestWindow own;
  site_.SetThreadWindow(&own);
  // Any GUID other than the doc-host command group serves as the foreign group.
  const GUID other = IID_IUnknown;
  struct Case {
    const char* name;
    const GUID* group;
    DWORD command;
    HRESULT result;
  };
  // Only OLECMDID_SHOWSCRIPTERROR in the doc-host command group is handled; a null or foreign
  // group, another command, or a message with no document gives OLECMDERR_E_NOTSUPPORTED.
  const Case cases[] = {
      {"null group", nullptr, OLECMDID_SHOWSCRIPTERROR, OLECMDERR_E_NOTSUPPORTED},
      {"another group", &other, OLECMDID_SHOWSCRIPTERROR, OLECMDERR_E_NOTSUPPORTED},
      {"another command", &CWebBrowser::kDocHostCommandHandler, 1, OLECMDERR_E_NOTSUPPORTED},
      {"script error", &CWebBrowser::kDocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, S_OK},
      {"message without a document", &CWebBrowser::kDocHostCommandHandler, OLECMDID_SHOWMESSAGE,
       OLECMDERR_E_NOTSUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VARIANT out;
    ::VariantInit(&out);
    EXPECT_EQ(site_.Exec(c.group, c.command, 0, nullptr, &out), c.result);
  }
  // Of the table's cases, only the script-error one reached OnScriptError.
  EXPECT_EQ(own.script_errors, 1);
  VARIANT out;
  ::VariantInit(&out);
  ASSERT_EQ(
      site_.Exec(&CWebBrowser::kDocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out),
      S_OK);
  // The script-error answer is written into the out variant as VT_BOOL.
  EXPECT_EQ(V_VT(&out), VT_BOOL);
  EXPECT_EQ(V_BOOL(&out), VARIANT_TRUE) << "scripts keep running";
  ASSERT_EQ(
      site_.Exec(&CWebBrowser::kDocHostCommandHandler, OLECMDID_SHOWMESSAGE, 0, nullptr, &out),
      OLECMDERR_E_NOTSUPPORTED);
  // out still held VARIANT_TRUE from the call before, so this shows the declined message overwrote
  // it with VARIANT_FALSE.
  EXPECT_EQ(V_BOOL(&out), VARIANT_FALSE) << "the control shows it";
}

TEST_F(CWebBrowserTest, SuppressedMessages) {
  struct Case {
    const wchar_t* text;
    bool suppressed;
  };
  // Matching is case sensitive and needs the whole phrase: lowercase or partial forms of either
  // message are not suppressed, and empty or null text never is.
  const Case cases[] = {
      {L"An ActiveX control on this page is unsafe", true},
      {L"Java Script Error: x", true},
      {L"java script error", false},
      {L"ActiveX controls", false},
      {L"an ActiveX", false},
      {L"Hello", false},
      {L"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    // Failures are labelled with a byte-per-character copy of the text, or with null.
    EXPECT_EQ(CWebBrowser::IsSuppressedMessage(c.text), c.suppressed)
        << (c.text ? std::string(c.text, c.text + std::wcslen(c.text)) : "null");
  }
}

TEST_F(CWebBrowserTest, QueryServiceReachesOnlyTheCallingThreadsDownloadManager) {
  SiteTestWindow own;
  site_.SetActiveWindow(&own);
  void* out = nullptr;
  // Only the active window is set, so the request is not forwarded and the counter stays zero.
  EXPECT_EQ(
      site_.QueryService(CWebBrowser::kDownloadManagerIid, CWebBrowser::kDownloadManagerIid, &out),
      E_NOINTERFACE);
  EXPECT_EQ(own.download_manager_queries, 0) << "no window of this thread";
  site_.SetThreadWindow(&own);
  // Both the service id and the interface id must be the download-manager IID; a mismatch in
  // either is declined without asking the window.
  EXPECT_EQ(site_.QueryService(CWebBrowser::kDownloadManagerIid, IID_IUnknown, &out),
            E_NOINTERFACE);
  EXPECT_EQ(site_.QueryService(IID_IUnknown, CWebBrowser::kDownloadManagerIid, &out),
            E_NOINTERFACE);
  EXPECT_EQ(own.download_manager_queries, 0);
  // With both ids matching and a thread window set, the request reaches the window once and its
  // E_NOINTERFACE comes back unchanged.
  EXPECT_EQ(
      site_.QueryService(CWebBrowser::kDownloadManagerIid, CWebBrowser::kDownloadManagerIid, &out),
      E_NOINTERFACE);
  EXPECT_EQ(own.download_manager_queries, 1);
}

}  // namespace
