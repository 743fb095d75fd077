// CBrowserWnd with a control (the test prefix's stand-in): created in place in a parent window of
// this test, reached by its private messages from this process and from another one, and torn
// down. A message that carries a key this process did not hand out, or a close this process did
// not begin, changes nothing.
#include "hosting_window/c_browser_wnd.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "base/win/scoped_com_initializer.h"
#include "base/win/scoped_socket.h"
#include "embedding/win/c_web_browser.h"
#include "embedding/win/x_thread_guard.h"
#include "hosting_window/window_record_registry.h"
#include "tests/support/foreign_post.h"

namespace {

using test_support::WindowPost;

// A hosting window that counts the operations the messages reach.
class TestBrowserWnd : public CBrowserWnd {
 public:
  std::int32_t GetRoutingId() const noexcept override { return 7; }
  bool NavigateNow(const std::wstring& url, bool in_new_window, bool delete_cache_entry,
                   const std::optional<std::string>& post_data,
                   const std::wstring& headers) override {
    if (url != L"about:blank") navigations.push_back(url);
    return CBrowserWnd::NavigateNow(url, in_new_window, delete_cache_entry, post_data, headers);
  }
  void Zoom(const std::wstring& text, bool optical) override {
    zooms.push_back(text);
    if (real_zoom) CBrowserWnd::Zoom(text, optical);
    zoom_count.fetch_add(1);  // after the vector: a reader that sees the count sees the text
  }
  void OnFindRequest(std::unique_ptr<FindRequestRecord> /*request*/) override { ++finds; }
  void OnFavIconDownloaded(std::unique_ptr<FavIconDownloadRecord> /*download*/) override {
    ++favicons;
  }
  void OnControlWindowDestroyed() override {
    ++page_closes;
    CBrowserWnd::OnControlWindowDestroyed();
  }
  void OnControlThreadExit() override {
    ++exits;
    exit_thread = ::GetCurrentThreadId();
    CBrowserWnd::OnControlThreadExit();
  }
  void DestroyControl() override {
    // A control that never lets go of its thread.
    while (hang_on_destroy.load()) ::Sleep(50);
    CBrowserWnd::DestroyControl();
  }
  bool PreTranslateKey(const MSG& message) override {
    keys.push_back(message.message);
    return false;
  }

  std::vector<std::wstring> navigations;  // control thread; read once it has ended
  std::vector<std::wstring> zooms;
  bool real_zoom = false;  // set before the first zoom
  std::atomic<std::size_t> zoom_count = 0;
  int finds = 0;
  int favicons = 0;
  int page_closes = 0;
  std::atomic<int> exits = 0;
  std::atomic<DWORD> exit_thread = 0;
  std::atomic<bool> hang_on_destroy = false;
  std::vector<UINT> keys;
};

void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
}

// Pumps this thread while waiting for handle; true when it was signalled in time.
bool WaitPumping(HANDLE handle, DWORD timeout_ms) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    const DWORD elapsed = ::GetTickCount() - start;
    if (elapsed >= timeout_ms) return false;
    const DWORD result =
        ::MsgWaitForMultipleObjects(1, &handle, FALSE, timeout_ms - elapsed, QS_ALLINPUT);
    if (result == WAIT_OBJECT_0) return true;
    Pump();
  }
}

// A round trip through the control thread: everything posted before it has been handled.
void Settle(HWND window) {
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(window, CBrowserWnd::kMsgAlive, 0, 0, SMTO_ABORTIFHUNG, 6000, &result);
}

// A sent message overtakes the window's posted ones, so Settle alone does not prove that what was
// posted before it has been handled: this settles until done() says the last post took effect
// (posts are handled in order, so every earlier one has been too), for at most 10 s.
template <class Done>
bool SettleUntil(HWND window, Done done) {
  for (int i = 0; i < 1000; ++i) {
    Settle(window);
    if (done()) return true;
    ::Sleep(10);
  }
  return false;
}

class CBrowserWndTest : public testing::Test {
 protected:
  void SetUp() override {
    XWnd::RegisterContainerClass();
    XThreadGuard::Start();
    CWebBrowser::Instance().Start();
    parent_ = ::CreateWindowExW(0, L"Static", L"tab", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    window_ = CWebBrowser::Instance().AttachToView(browser_, parent_, false, nullptr);
    ASSERT_NE(window_, nullptr);
  }

  void TearDown() override {
    if (browser_.control_thread()) {
      browser_.BeginClose();
      EXPECT_TRUE(WaitPumping(browser_.control_thread(), 15000));
    }
    ::DestroyWindow(parent_);
  }

  HWND parent_ = nullptr;
  TestBrowserWnd browser_;
  HWND window_ = nullptr;
};

TEST_F(CBrowserWndTest, TheControlIsInPlaceInAChildOfTheTabAtItsClientSize) {
  wchar_t class_name[32] = {};
  ::GetClassNameW(window_, class_name, 32);
  EXPECT_STREQ(class_name, L"Container");
  wchar_t name[32] = {};
  ::GetWindowTextW(window_, name, 32);
  EXPECT_STREQ(name, L"Browser");
  EXPECT_EQ(::GetParent(window_), parent_);
  EXPECT_TRUE(::GetWindowLongPtrW(window_, GWL_STYLE) & WS_CHILD);
  RECT parent_client{};
  RECT client{};
  ::GetClientRect(parent_, &parent_client);
  ::GetClientRect(window_, &client);
  EXPECT_EQ(client.right, parent_client.right);
  EXPECT_EQ(client.bottom, parent_client.bottom);
  EXPECT_NE(browser_.browser(), nullptr);
  EXPECT_EQ(browser_.root_window(), parent_);
  EXPECT_EQ(::GetPropW(window_, CBrowserWnd::kBrowserPtrProperty),
            static_cast<CBrowserWnd*>(&browser_));
  EXPECT_NE(::FindWindowExW(window_, nullptr, L"Shell Embedding", nullptr), nullptr)
      << "the control's window is in the hosting window";

  ::PostMessageW(window_, CBrowserWnd::kMsgResize, 300, 200);
  ASSERT_TRUE(SettleUntil(window_, [&] {
    return (::GetWindowLongPtrW(window_, GWL_STYLE) & WS_VISIBLE) != 0;
  })) << "shown by the resize";
  ::GetClientRect(window_, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
}

// What a program that found the window can post: keys it guessed (the ones this process uses
// are serial numbers), a close and a page-close notice this process did not begin.
std::vector<WindowPost> ForgedPosts(HWND window, std::uintptr_t seen_key) {
  std::vector<WindowPost> posts;
  for (const std::uintptr_t key : {std::uintptr_t{0}, seen_key, seen_key + 1, seen_key + 2,
                                   std::uintptr_t{0x12345678}, ~std::uintptr_t{0}}) {
    const auto k = static_cast<WPARAM>(key);
    posts.push_back({CBrowserWnd::kMsgNavigate, k, 0});
    posts.push_back({CBrowserWnd::kMsgNavigation, k, CBrowserWnd::kNavigationMark});
    posts.push_back({CBrowserWnd::kMsgZoomText, k, 0});
    posts.push_back({CBrowserWnd::kMsgFavIconDownloaded, k, 0});
    posts.push_back({CBrowserWnd::kMsgFind, k, 0});
    posts.push_back({CBrowserWnd::kMsgCurrentUrl, k, 0});
    posts.push_back({CBrowserWnd::kMsgMarshalRequest, k, 0});
    posts.push_back({CBrowserWnd::kMsgTextSize, k, 1});
  }
  posts.push_back({CBrowserWnd::kMsgDestroyControl, 1, 0});
  posts.push_back({CBrowserWnd::kMsgControlWindowDestroyed, reinterpret_cast<WPARAM>(window),
                   static_cast<LPARAM>(-1)});
  posts.push_back({CBrowserWnd::kMsgControlWindowDestroyed, reinterpret_cast<WPARAM>(window), 1});
  return posts;
}

// A local address that takes connections and never answers: a navigation to it stays pending, so
// no error page can replace the address the view shows while a test looks at it.
class SilentServer {
 public:
  SilentServer() {
    WSADATA data;
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!started_) return;
    socket_.Reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    if (!socket_ || ::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(socket_.Get(), 8) != 0 ||
        ::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      socket_.Reset();
      return;
    }
    port_ = ::ntohs(address.sin_port);
  }
  ~SilentServer() {
    socket_.Reset();
    if (started_) ::WSACleanup();
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  [[nodiscard]] bool ok() const noexcept { return port_ != 0; }
  [[nodiscard]] std::wstring Url(const wchar_t* path) const {
    return L"http://127.0.0.1:" + std::to_wstring(port_) + path;
  }

 private:
  bool started_ = false;
  base::win::ScopedSocket socket_;
  unsigned short port_ = 0;
};

TEST_F(CBrowserWndTest, ForgedPostsFromAnotherProcessChangeNothing) {
  const SilentServer server;
  ASSERT_TRUE(server.ok());
  const std::wstring first = server.Url(L"/first");
  const std::wstring second = server.Url(L"/second");
  // A key this process handed out and the window has already taken: spent.
  ASSERT_TRUE(browser_.Navigate(first, false, false, false));
  ASSERT_TRUE(SettleUntil(window_, [&] { return browser_.navigations.size() == 1; }));
  const std::uintptr_t spent =
      WindowRecordRegistry::Hand(window_, std::make_unique<ZoomTextRecord>());
  static_cast<void>(WindowRecordRegistry::Take<ZoomTextRecord>(window_, spent));

  ASSERT_EQ(test_support::PostFromAnotherProcess(window_, ForgedPosts(window_, spent)), 0u);

  // This process's own records, posted after the forged ones, still work, once each; once they
  // have taken effect, every forged post before them has been handled too.
  auto zoom = std::make_unique<ZoomTextRecord>();
  zoom->text = L"125%";
  const std::uintptr_t key = WindowRecordRegistry::Hand(window_, std::move(zoom));
  ::PostMessageW(window_, CBrowserWnd::kMsgZoomText, key, 0);
  ::PostMessageW(window_, CBrowserWnd::kMsgZoomText, key, 0);
  ASSERT_TRUE(browser_.Navigate(second, false, false, false));
  ASSERT_TRUE(SettleUntil(window_, [&] { return browser_.navigations.back() == second; }));
  EXPECT_EQ(browser_.zooms, (std::vector<std::wstring>{L"125%"}));
  EXPECT_EQ(browser_.navigations, (std::vector<std::wstring>{first, second}));
  EXPECT_EQ(browser_.GetCurrentUrl(), second);
  EXPECT_EQ(browser_.finds, 0);
  EXPECT_EQ(browser_.favicons, 0);
  EXPECT_EQ(browser_.page_closes, 0);
  EXPECT_FALSE(browser_.closing());
  EXPECT_NE(browser_.browser(), nullptr) << "the control is still there";
  EXPECT_EQ(browser_.exits.load(), 0);
}

TEST_F(CBrowserWndTest, LentRecordsAnswerTheirSender) {
  ASSERT_TRUE(browser_.Navigate(L"http://127.0.0.1:1/page", false, false, false));
  CurrentUrlReply reply;
  {
    WindowRecordRegistry::Loan loan(window_, &reply);
    EXPECT_EQ(::SendMessageW(window_, CBrowserWnd::kMsgCurrentUrl, loan.key(), 0), 1);
  }
  EXPECT_EQ(reply.url, L"http://127.0.0.1:1/page");
  const base::win::ScopedComInitializer com(COINIT_APARTMENTTHREADED);
  ASSERT_TRUE(com.Succeeded());
  MarshalRequest request;
  request.kind = 3;
  {
    WindowRecordRegistry::Loan loan(window_, &request);
    EXPECT_EQ(::SendMessageW(window_, CBrowserWnd::kMsgMarshalRequest, loan.key(), 0), 1);
  }
  ASSERT_TRUE(request.stream);
  base::win::ComPtr<IWebBrowser2> unmarshalled;
  EXPECT_EQ(::CoGetInterfaceAndReleaseStream(request.stream.Detach(), IID_IWebBrowser2,
                                             unmarshalled.PutVoid()),
            S_OK);
  EXPECT_TRUE(unmarshalled);
  unmarshalled.Reset();
}

// The control's optical zoom, read through its marshalled interface.
std::optional<LONG> OpticalZoom(HWND window) {
  MarshalRequest request;
  request.kind = 3;
  {
    WindowRecordRegistry::Loan loan(window, &request);
    if (::SendMessageW(window, CBrowserWnd::kMsgMarshalRequest, loan.key(), 0) != 1) return {};
  }
  base::win::ComPtr<IWebBrowser2> control;
  if (!request.stream || FAILED(::CoGetInterfaceAndReleaseStream(
                             request.stream.Detach(), IID_IWebBrowser2, control.PutVoid()))) {
    return {};
  }
  // An empty input (not a null one, which the interface's proxy refuses) asks for the zoom.
  VARIANT in;
  ::VariantInit(&in);
  VARIANT out;
  ::VariantInit(&out);
  if (FAILED(control->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, &out)) ||
      V_VT(&out) != VT_I4) {
    return {};
  }
  return V_I4(&out);
}

// A zoom percentage is shown as "N%", optically when the engine can (versions 7 and 8); other
// engines leave the optical zoom alone (the page's style zoom is used).
TEST_F(CBrowserWndTest, ZoomPercentIsOpticalOnlyWhereTheEngineHasIt) {
  const base::win::ScopedComInitializer com(COINIT_APARTMENTTHREADED);
  ASSERT_TRUE(com.Succeeded());
  browser_.real_zoom = true;
  struct Case {
    bool optical;
    WPARAM percent;
    const wchar_t* text;
    LONG shown;
  };
  const Case cases[] = {
      {true, 150, L"150%", 150}, {false, 75, L"75%", 150}, {true, 63, L"63%", 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CBrowserWnd::SetOpticalZoomAvailable(c.optical);
    ASSERT_TRUE(::PostMessageW(window_, CBrowserWnd::kMsgZoomPercent, c.percent, 0));
    ASSERT_TRUE(SettleUntil(
        window_, [&] { return browser_.zoom_count.load() == std::size_t{1} + (&c - cases); }));
    EXPECT_EQ(browser_.zooms.back(), c.text);
    EXPECT_EQ(OpticalZoom(window_), std::optional<LONG>(c.shown));
  }
  CBrowserWnd::SetOpticalZoomAvailable(false);
}

TEST_F(CBrowserWndTest, ACloseThisProcessBeganEndsTheThreadOnce) {
  EXPECT_TRUE(browser_.BeginClose());
  EXPECT_FALSE(browser_.BeginClose()) << "once";
  ASSERT_TRUE(WaitPumping(browser_.control_thread(), 15000));
  EXPECT_EQ(browser_.exits.load(), 1);
  EXPECT_FALSE(::IsWindow(window_));
  EXPECT_EQ(XThreadGuard::WatchedCount(), 0) << "the thread left the watchdog";
  EXPECT_EQ(WindowRecordRegistry::CountFor(window_), 0);
}

TEST_F(CBrowserWndTest, APageThatClosesItselfTearsTheControlDown) {
  // The control's own window goes, as when script closes the page.
  const HWND embedding = ::FindWindowExW(window_, nullptr, L"Shell Embedding", nullptr);
  ASSERT_NE(embedding, nullptr);
  DWORD_PTR result = 0;
  // WM_CLOSE reaches DefWindowProcW, which destroys the window on its own thread.
  ::SendMessageTimeoutW(embedding, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 6000, &result);
  ASSERT_TRUE(WaitPumping(browser_.control_thread(), 15000));
  EXPECT_EQ(browser_.page_closes, 1);
  EXPECT_TRUE(browser_.destroyed_by_page());
  EXPECT_EQ(browser_.exits.load(), 1);
}

// A control thread that hangs in its teardown is ended by the watchdog, which tells the window
// once; the thread's entry leaves the watch table.
TEST_F(CBrowserWndTest, AHungTeardownIsEndedByTheWatchdogAndToldOnce) {
  browser_.hang_on_destroy.store(true);
  const DWORD control_thread = browser_.control_thread_id();
  ASSERT_TRUE(browser_.BeginClose());
  EXPECT_EQ(XThreadGuard::WatchedCount(), 1);
  ASSERT_TRUE(WaitPumping(browser_.control_thread(), 13000)) << "ended within the budget";
  for (int i = 0; i < 100 && browser_.exits.load() == 0; ++i) ::Sleep(10);
  EXPECT_EQ(browser_.exits.load(), 1);
  EXPECT_NE(browser_.exit_thread.load(), control_thread) << "told by the watchdog";
  DWORD exit_code = 1;
  EXPECT_TRUE(::GetExitCodeThread(browser_.control_thread(), &exit_code))
      << "the window's own handle is still open";
  EXPECT_EQ(exit_code, 0u);
  EXPECT_EQ(XThreadGuard::WatchedCount(), 0);
}

// The loop's pre-translation, on a window without a control (no call reaches a control here).
TEST(CBrowserWndInputTest, PreTranslation) {
  CWebBrowser::Instance().Start();
  TestBrowserWnd window;
  window.AttachSite(nullptr, &CWebBrowser::Instance(), false, nullptr);
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  const auto hold_ctrl = [&](bool down) {
    keys[VK_CONTROL] = down ? 0x80 : 0;
    ::SetKeyboardState(keys);
  };
  struct Case {
    const char* name;
    UINT message;
    WPARAM wparam;
    bool ctrl;
    bool consumed;
  };
  const Case cases[] = {
      {"Ctrl+F goes to the view's key handling, not to the control", WM_KEYDOWN, 'F', true, true},
      {"Ctrl+N", WM_KEYDOWN, 'N', true, true},
      {"Ctrl+S without a control goes on", WM_KEYDOWN, 'S', true, false},
      {"F without Ctrl", WM_KEYDOWN, 'F', false, false},
      {"a resize to width 83 is no Ctrl+S", CBrowserWnd::kMsgResize, 'S', true, false},
      {"a resize to width 70 is no Ctrl+F", CBrowserWnd::kMsgResize, 'F', true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hold_ctrl(c.ctrl);
    MSG message{nullptr, c.message, c.wparam, 0, 0, {}};
    EXPECT_EQ(window.PreTranslateMessage(message), c.consumed);
  }
  hold_ctrl(false);
}

TEST(CBrowserWndInputTest, TimersOfAHiddenViewAreThinnedOut) {
  CWebBrowser::Instance().Start();
  TestBrowserWnd window;
  window.AttachSite(nullptr, &CWebBrowser::Instance(), false, nullptr);
  ASSERT_TRUE(CWebBrowser::Instance().filter_timer_messages());
  ASSERT_EQ(window.visibility(), CBrowserWnd::kHidden);
  int passed = 0;
  for (int i = 0; i < 100; ++i) {
    MSG message{nullptr, WM_TIMER, 1, 0, 0, {}};
    if (!window.PreTranslateMessage(message)) ++passed;
  }
  EXPECT_EQ(passed, 5) << "one in 20";
  for (int i = 0; i < 10; ++i) {
    MSG message{nullptr, WM_TIMER, 0x1002, 0, 0, {}};
    EXPECT_FALSE(window.PreTranslateMessage(message)) << "timer 0x1002 always runs";
  }
  window.set_visibility(CBrowserWnd::kShown);
  for (int i = 0; i < 10; ++i) {
    MSG message{nullptr, WM_TIMER, 1, 0, 0, {}};
    EXPECT_FALSE(window.PreTranslateMessage(message)) << "a shown view's timers all run";
  }
}

}  // namespace
