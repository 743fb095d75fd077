// The document host handler: its fixed answers (host flags, download options, no external
// object, no URL translation), and context-menu and drop-target requests going only to the
// calling control thread's own hosting window.
#include "embedding/win/c_web_browser_ex.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <thread>

#include "embedding/win/c_web_browser.h"
#include "hosting_window/c_browser_wnd.h"

namespace {

class MenuWindow : public CBrowserWnd {
 public:
  std::int32_t GetRoutingId() const noexcept override { return 7; }
  HRESULT ShowContextMenu(DWORD kind, POINT point, IUnknown*, IDispatch*) override {
    last_kind = kind;
    last_point = point;
    return S_OK;
  }
  // Records the control's target, then answers E_OUTOFMEMORY with a null result so the test can
  // see the handler pass the window's failure back unchanged.
  HRESULT WrapDropTarget(IDropTarget* control_target, IDropTarget** out) override {
    wrapped = control_target;
    *out = nullptr;
    return E_OUTOFMEMORY;
  }
  DWORD last_kind = 0;
  POINT last_point{};
  IDropTarget* wrapped = nullptr;
};

// SetUp starts the shared site and clears this thread's window, and TearDown clears it again, so
// no window set in one test reaches the next through the singleton.
class CWebBrowserExTest : public testing::Test {
 protected:
  void SetUp() override {
    CWebBrowser::Instance().Start();
    CWebBrowser::Instance().SetThreadWindow(nullptr);
  }
  void TearDown() override { CWebBrowser::Instance().SetThreadWindow(nullptr); }
  CWebBrowserEx& handler_ = CWebBrowserEx::Instance();
};

TEST_F(CWebBrowserExTest, FixedAnswers) {
  DOCHOSTUIINFO info{};
  info.cbSize = sizeof(info);
  // Seeded with a nonzero value so the test shows GetHostInfo overwrites the double-click field
  // instead of keeping the caller's.
  info.dwDoubleClick = 5;
  ASSERT_EQ(handler_.GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.dwFlags, 0x44000u);
  EXPECT_EQ(info.dwDoubleClick, static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT));
  EXPECT_EQ(info.pchHostCss, nullptr);
  EXPECT_EQ(handler_.GetHostInfo(nullptr), E_POINTER);

  // A non-null sentinel: on S_FALSE the handler must leave the out pointer exactly as it was.
  IDispatch* external = reinterpret_cast<IDispatch*>(std::uintptr_t{1});
  EXPECT_EQ(handler_.GetExternal(&external), S_FALSE);
  EXPECT_EQ(external, reinterpret_cast<IDispatch*>(std::uintptr_t{1})) << "not written";
  wchar_t url[] = L"http://example.test/";
  LPWSTR translated = url;
  // translated starts out pointing at the input, so seeing it null afterwards shows TranslateUrl
  // writes the output even while declining.
  EXPECT_EQ(handler_.TranslateUrl(0, url, &translated), S_FALSE);
  EXPECT_EQ(translated, nullptr);
  LPOLESTR key = nullptr;
  EXPECT_EQ(handler_.GetOptionKeyPath(&key, 0), S_FALSE);
  EXPECT_EQ(handler_.TranslateAccelerator(nullptr, nullptr, 0), S_FALSE);
  EXPECT_EQ(handler_.AddRef(), 1u);
  EXPECT_EQ(handler_.Release(), 1u);
}

TEST_F(CWebBrowserExTest, AmbientDownloadControl) {
  struct Case {
    const char* name;
    DISPID id;
    bool result;
    HRESULT expected;
  };
  // Only the download-control property is answered, with a VT_I4 value; a null result pointer is
  // E_INVALIDARG, and other ambient ids such as these two are refused as DISP_E_MEMBERNOTFOUND.
  const Case cases[] = {
      {"download control", CWebBrowserEx::kAmbientDownloadControl, true, S_OK},
      {"no result", CWebBrowserEx::kAmbientDownloadControl, false, E_INVALIDARG},
      {"user agent", -5513, true, DISP_E_MEMBERNOTFOUND},
      {"offline", -5501, true, DISP_E_MEMBERNOTFOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VARIANT value;
    ::VariantInit(&value);
    DISPPARAMS none{};
    EXPECT_EQ(handler_.Invoke(c.id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                              c.result ? &value : nullptr, nullptr, nullptr),
              c.expected);
    if (c.expected == S_OK) {
      EXPECT_EQ(V_VT(&value), VT_I4);
      EXPECT_EQ(V_I4(&value), 0x70);
    }
  }
  // Every option off: no images, videos or sounds, and no scripts or Java.
  EXPECT_EQ(CWebBrowserEx::DownloadControlFlags(0), 0x180);
  // Option bit 0x08 removes 0x80 from the all-off value, so 0x180 becomes 0x100.
  EXPECT_EQ(CWebBrowserEx::DownloadControlFlags(0x08), 0x100);
}

TEST_F(CWebBrowserExTest, RequestsGoOnlyToTheCallingThreadsWindow) {
  MenuWindow window;
  POINT point{12, 34};
  // No window on this thread: the control keeps its own menu and drop target, even while
  // another thread's window is the active one.
  CWebBrowser::Instance().SetActiveWindow(&window);
  EXPECT_EQ(handler_.ShowContextMenu(5, &point, nullptr, nullptr), E_NOTIMPL);
  // Sentinel so the test sees GetDropTarget null the output when it declines.
  IDropTarget* out = reinterpret_cast<IDropTarget*>(std::uintptr_t{1});
  EXPECT_EQ(handler_.GetDropTarget(nullptr, &out), E_NOTIMPL);
  EXPECT_EQ(out, nullptr);
  CWebBrowser::Instance().SetActiveWindow(nullptr);

  CWebBrowser::Instance().SetThreadWindow(&window);
  EXPECT_EQ(handler_.ShowContextMenu(5, &point, nullptr, nullptr), S_OK);
  EXPECT_EQ(window.last_kind, 5u);
  EXPECT_EQ(window.last_point.y, 34);
  // A null point is declined with E_NOTIMPL even though this thread has a window.
  EXPECT_EQ(handler_.ShowContextMenu(5, nullptr, nullptr, nullptr), E_NOTIMPL);
  // The window's own address is passed as the control's drop target only to be compared
  // afterwards; WrapDropTarget records it without calling it.
  EXPECT_EQ(handler_.GetDropTarget(reinterpret_cast<IDropTarget*>(&window), &out), E_OUTOFMEMORY);
  EXPECT_EQ(window.wrapped, reinterpret_cast<IDropTarget*>(&window));

  // Another thread with no window of its own is not given this one.
  std::thread other(
      [&] { EXPECT_EQ(handler_.ShowContextMenu(1, &point, nullptr, nullptr), E_NOTIMPL); });
  // The other thread has no window of its own, so its request is declined; joining here keeps the
  // captured point and handler valid.
  other.join();
}

TEST_F(CWebBrowserExTest, QueryInterface) {
  void* out = nullptr;
  EXPECT_EQ(handler_.QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDocHostUIHandler*>(&handler_));
  EXPECT_EQ(handler_.QueryInterface(IID_IDispatch, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDispatch*>(&handler_));
  EXPECT_EQ(handler_.QueryInterface(IID_IOleCommandTarget, &out), S_OK);
  // IOleCommandTarget is answered with the container site's pointer, not the handler's.
  EXPECT_EQ(out, static_cast<IOleCommandTarget*>(&CWebBrowser::Instance()));
  EXPECT_EQ(handler_.QueryInterface(IID_IStorage, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
