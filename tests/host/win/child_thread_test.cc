// ChildThread_IE as the engine host runs it, in this process: ChildProcess_IE with its IO thread,
// the main-thread object on this thread's UI loop, and the browser's raw end of the pipe. The
// effects of control messages, routing, the window "main" and the profile-path request are
// process-wide values and objects of this process, so they are observed here directly.
#include "host/win/child_thread_ie.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/win/message_loop.h"
#include "host/win/child_process_ie.h"
#include "host/win/live_view_set.h"
#include "host/win/process_globals.h"
#include "host/win/startup_steps.h"
#include "ipc/ipc_message_with_reply.h"
#include "ipc/ipc_sync_message.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/messages/view_messages.h"
#include "tests/host/win/malformed_messages.h"
#include "tests/support/browser_peer.h"
#include "tests/support/foreign_post.h"
#include "tests/support/run_loop.h"

namespace {

using host_test::WireBytes;
using test_support::BrowserPeer;
using test_support::RunLoopUntil;
using test_support::WindowPost;

constexpr std::int32_t kMarkerRoute = 4242;
// A message the host sends that marks the end of what a test expects from it.
constexpr std::uint32_t kHostMarkerType = 0x2FFFE;

// Counts the messages a route receives.
class CountingListener : public IPC::Channel::Listener {
 public:
  void ReceiveMessage(const IPC::Message& message) override { types.push_back(message.type()); }
  void ChannelConnected(std::int32_t) override {}
  void ChannelError() override {}

  std::vector<std::uint32_t> types;
};

// A view as the main thread's window sees it: listed in the live set while it exists, counting the
// references the window takes and drops.
class TestView : public LiveView {
 public:
  explicit TestView(std::int32_t routing_id) : routing_id_(routing_id) { LiveViewSet::Add(this); }
  TestView(const TestView&) = delete;
  TestView& operator=(const TestView&) = delete;
  ~TestView() { LiveViewSet::Remove(this); }

  std::int32_t GetRoutingId() const noexcept override { return routing_id_; }
  void AddReference() override { ++added; }
  void DropReference() override { ++dropped; }
  void OnControlThreadEnded(bool close) override { ended.push_back(close); }

  [[nodiscard]] LPARAM address() const noexcept { return reinterpret_cast<LPARAM>(this); }
  // Net references dropped by the window (the route's, when a notice took effect).
  [[nodiscard]] int released() const noexcept { return dropped - added; }

  int added = 0;
  int dropped = 0;
  std::vector<bool> ended;

 private:
  const std::int32_t routing_id_;
};

// Drains the thread's window messages (posts from another process are queued by now).
void PumpWindowMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
}

class ChildThreadTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { XWnd::RegisterContainerClass(); }

  void SetUp() override {
    process_globals::SetNextPageId(1);
    process_globals::SetDiscardCache(false);
    process_globals::SetProfilePath(L"");
    browser_ = BrowserPeer::CreatePipe();
    ASSERT_NE(browser_, nullptr);
    process_ = std::make_unique<ChildProcess_IE>();
    process_->set_main_thread(std::make_unique<ChildThread_IE>(browser_->channel_id()));
    main_thread_ = process_->main_thread();
    ASSERT_TRUE(browser_->WaitForConnection());
    ASSERT_TRUE(browser_->ReceiveRaw().has_value());  // the hello
    ASSERT_TRUE(browser_->SendHello());
    main_thread_->RegisterRoute(kMarkerRoute, &marker_);
  }

  void TearDown() override { process_.reset(); }

  // Sends a marker after everything the browser sent so far and runs the main loop until it has
  // arrived: what came before it has been handled.
  [[nodiscard]] bool Settle() {
    const std::size_t expected = marker_.types.size() + 1;
    if (!browser_->Send(IPC::Message(kMarkerRoute, 0x10007))) return false;
    return RunLoopUntil([&] { return marker_.types.size() == expected; });
  }

  // The next message the host writes, after a marker the host sends now: the messages before the
  // marker, if any.
  std::vector<std::uint32_t> HostMessagesUntilMarker() {
    main_thread_->Send(std::make_unique<IPC::Message>(IPC::MSG_ROUTING_CONTROL, kHostMarkerType));
    std::vector<std::uint32_t> types;
    for (;;) {
      const std::unique_ptr<IPC::Message> message = browser_->Receive();
      if (!message || message->type() == kHostMarkerType) return types;
      types.push_back(message->type());
      routing_ids_seen_.push_back(message->routing_id());
    }
  }

  HWND MainWindow() const { return main_thread_->hwnd(); }

  base::MessageLoop loop_{base::MessageLoop::Kind::kUi};
  std::unique_ptr<BrowserPeer> browser_;
  std::unique_ptr<ChildProcess_IE> process_;
  ChildThread_IE* main_thread_ = nullptr;
  CountingListener marker_;
  std::vector<std::int32_t> routing_ids_seen_;
};

TEST_F(ChildThreadTest, ControlMessagesTakeEffect) {
  ASSERT_TRUE(browser_->Send(ViewMsg_SetNextPageId(42)));
  ASSERT_TRUE(browser_->Send(ViewMsg_SetDiscardCache(true)));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(process_globals::NextPageId(), 42);
  EXPECT_TRUE(process_globals::DiscardCache());

  // A lower page id replaces a higher one too.
  ASSERT_TRUE(browser_->Send(ViewMsg_SetNextPageId(7)));
  ASSERT_TRUE(browser_->Send(ViewMsg_SetDiscardCache(false)));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(process_globals::NextPageId(), 7);
  EXPECT_FALSE(process_globals::DiscardCache());
  // Control messages produce no reply.
  EXPECT_TRUE(HostMessagesUntilMarker().empty());
}

// Each malformed or unknown message leaves everything as it was and the host reading: the valid
// message that follows it still takes effect.
TEST_F(ChildThreadTest, MalformedAndUnknownMessagesChangeNothing) {
  CountingListener removed;
  main_thread_->RegisterRoute(host_test::kRemovedRoute, &removed);
  main_thread_->UnregisterRoute(host_test::kRemovedRoute);
  std::int32_t page_id = 1;
  for (const host_test::MalformedCase& c : host_test::MalformedMessages()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(browser_->Write(c.bytes));
    ASSERT_TRUE(Settle()) << "the host still reads";
    EXPECT_EQ(process_globals::NextPageId(), page_id);
    EXPECT_FALSE(process_globals::DiscardCache());
    EXPECT_FALSE(main_thread_->channel_error_seen());

    ++page_id;
    ASSERT_TRUE(browser_->Send(ViewMsg_SetNextPageId(page_id)));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(process_globals::NextPageId(), page_id) << "the valid message after it";
  }
  EXPECT_TRUE(removed.types.empty());
  for (const std::uint32_t type : marker_.types) EXPECT_EQ(type, 0x10007u);
  EXPECT_TRUE(HostMessagesUntilMarker().empty()) << "nothing is answered";
}

TEST_F(ChildThreadTest, RoutedMessagesReachTheListenerRegisteredLast) {
  CountingListener first;
  CountingListener second;
  main_thread_->RegisterRoute(5, &first);
  main_thread_->RegisterRoute(5, &second);
  ASSERT_TRUE(browser_->Send(ViewMsg_SetFocus(5, true)));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(first.types.empty());
  EXPECT_EQ(second.types, (std::vector<std::uint32_t>{ViewMsg_SetFocus::ID}));

  main_thread_->UnregisterRoute(5);
  main_thread_->UnregisterRoute(5);  // absent: nothing
  ASSERT_TRUE(browser_->Send(ViewMsg_SetFocus(5, true)));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(second.types.size(), 1u);
  EXPECT_TRUE(first.types.empty());
  // A control message is never routed, even with a route under 0x7FFFFFFF.
  main_thread_->RegisterRoute(IPC::MSG_ROUTING_CONTROL, &first);
  ASSERT_TRUE(browser_->Send(ViewMsg_SetNextPageId(3)));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(first.types.empty());
  EXPECT_EQ(process_globals::NextPageId(), 3);
}

TEST_F(ChildThreadTest, TheHiddenWindowMain) {
  const HWND window = MainWindow();
  ASSERT_NE(window, nullptr);
  wchar_t class_name[32] = {};
  ::GetClassNameW(window, class_name, 32);
  EXPECT_STREQ(class_name, L"Container");
  wchar_t title[32] = {};
  ::GetWindowTextW(window, title, 32);
  EXPECT_STREQ(title, L"main");
  EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE)) & ~WS_CLIPSIBLINGS,
            static_cast<DWORD>(WS_POPUP));
  EXPECT_EQ(::GetParent(window), nullptr);
  EXPECT_FALSE(::IsWindowVisible(window));
  RECT rect = {1, 1, 1, 1};
  ::GetWindowRect(window, &rect);
  EXPECT_EQ(rect.right - rect.left, 0);
  EXPECT_EQ(rect.bottom - rect.top, 0);
  EXPECT_EQ(::GetWindowThreadProcessId(window, nullptr), ::GetCurrentThreadId());
  // Any process on the desktop finds it.
  EXPECT_EQ(::FindWindowW(L"Container", L"main"), window);

  process_.reset();
  EXPECT_FALSE(::IsWindow(window)) << "gone with its object";
}

TEST_F(ChildThreadTest, ControlThreadEndedReleasesTheViewAndClosesItsRoute) {
  struct Case {
    const char* name;
    std::int32_t routing_id;
    bool close;        // as the control thread registered it
    WPARAM posted;     // the wParam of the post (not trusted)
    bool close_sent;
  };
  const Case cases[] = {
      {"close", 5, true, 1, true},
      {"close, whatever wParam says", 6, true, 0, true},
      {"release only", 7, false, 0, false},
      {"release only, whatever wParam says", 8, false, 1, false},
      {"close a view without a routing id", IPC::MSG_ROUTING_NONE, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestView view(c.routing_id);
    CountingListener route;
    main_thread_->RegisterRoute(c.routing_id, &route);
    routing_ids_seen_.clear();
    const std::uint32_t token = LiveViewSet::MarkExitNotice(&view, c.close);
    ASSERT_NE(token, 0u);
    EXPECT_EQ(LiveViewSet::MarkExitNotice(&view, c.close), 0u) << "one notice a view";
    EXPECT_EQ(::SendMessageW(MainWindow(), ChildThread_IE::kViewControlThreadEndedMessage,
                             c.posted, static_cast<LPARAM>(token)),
              0);
    EXPECT_EQ(view.released(), 1);
    EXPECT_EQ(view.ended, (std::vector<bool>{c.close}));
    EXPECT_EQ(main_thread_->router().ResolveRoute(c.routing_id) == nullptr,
              c.close && c.routing_id != IPC::MSG_ROUTING_NONE);
    const std::vector<std::uint32_t> sent = HostMessagesUntilMarker();
    if (c.close_sent) {
      ASSERT_EQ(sent, (std::vector<std::uint32_t>{ViewHostMsg_Close::ID}));
      EXPECT_EQ(routing_ids_seen_, (std::vector<std::int32_t>{c.routing_id}));
    } else {
      EXPECT_TRUE(sent.empty());
    }
    // The same notice again: spent.
    EXPECT_EQ(::SendMessageW(MainWindow(), ChildThread_IE::kViewControlThreadEndedMessage, 1,
                             static_cast<LPARAM>(token)),
              0);
    EXPECT_EQ(view.released(), 1);
    EXPECT_TRUE(HostMessagesUntilMarker().empty());
    main_thread_->UnregisterRoute(c.routing_id);
  }
}

// Numbers that are no notice this process registered: the view's address (what a poster can
// learn), tokens near a live one, and the ends of the range, in both messages.
std::vector<WindowPost> BogusPosts(const TestView& view, std::uint32_t live_token) {
  std::vector<WindowPost> posts;
  for (const LPARAM bogus :
       {LPARAM{0}, view.address(), view.address() + 8, static_cast<LPARAM>(live_token + 1),
        static_cast<LPARAM>(live_token - 1), LPARAM{0x12345678},
        static_cast<LPARAM>(~std::uintptr_t{0})}) {
    posts.push_back({ChildThread_IE::kViewControlThreadEndedMessage, 1, bogus});
    posts.push_back({ChildThread_IE::kViewControlThreadEndedMessage, 0, bogus});
    posts.push_back({ChildThread_IE::kCreateWindowForControlMessage, 0x10000, bogus});
  }
  // An exit notice's token is no window request, and the window is no view.
  posts.push_back({ChildThread_IE::kCreateWindowForControlMessage, 0x10000,
                   static_cast<LPARAM>(live_token)});
  return posts;
}

TEST_F(ChildThreadTest, BogusNoticesFromThisProcessChangeNothing) {
  TestView view(5);
  CountingListener route;
  main_thread_->RegisterRoute(5, &route);
  const std::uint32_t token = LiveViewSet::MarkExitNotice(&view, true);
  for (const WindowPost& post : BogusPosts(view, token)) {
    EXPECT_EQ(::SendMessageW(MainWindow(), post.message, post.wparam, post.lparam), 0);
  }
  EXPECT_EQ(::SendMessageW(MainWindow(), ChildThread_IE::kCreateWindowForControlMessage, 0,
                           reinterpret_cast<LPARAM>(static_cast<XWnd*>(main_thread_))),
            0);
  EXPECT_EQ(view.released(), 0);
  EXPECT_TRUE(view.ended.empty());
  EXPECT_EQ(main_thread_->router().ResolveRoute(5), &route);
  EXPECT_TRUE(HostMessagesUntilMarker().empty());
}

TEST_F(ChildThreadTest, PostsFromAnotherProcessWithBogusNoticesChangeNothing) {
  TestView view(5);
  CountingListener route;
  main_thread_->RegisterRoute(5, &route);
  const std::uint32_t token = LiveViewSet::MarkExitNotice(&view, true);
  ASSERT_EQ(test_support::PostFromAnotherProcess(MainWindow(), BogusPosts(view, token)), 0u);
  PumpWindowMessages();
  EXPECT_EQ(view.released(), 0);
  EXPECT_EQ(main_thread_->router().ResolveRoute(5), &route);
  EXPECT_TRUE(HostMessagesUntilMarker().empty());
  // The window still works: the registered notice takes effect, once.
  ASSERT_TRUE(::PostMessageW(MainWindow(), ChildThread_IE::kViewControlThreadEndedMessage, 0,
                             static_cast<LPARAM>(token)));
  ASSERT_TRUE(::PostMessageW(MainWindow(), ChildThread_IE::kViewControlThreadEndedMessage, 0,
                             static_cast<LPARAM>(token)));
  PumpWindowMessages();
  EXPECT_EQ(view.released(), 1);
  EXPECT_EQ(HostMessagesUntilMarker(), (std::vector<std::uint32_t>{ViewHostMsg_Close::ID}));
}

// A window request registered by a view's control thread is taken once, with a reference to the
// opener that is dropped again; the browser is asked for the window (here it refuses).
TEST_F(ChildThreadTest, AWindowRequestIsTakenOnce) {
  TestView view(5);
  const auto request = base::MakeRefCounted<NewWindowRequest>(false);
  const std::uint32_t token = LiveViewSet::MarkWindowRequest(&view, request);
  ASSERT_NE(token, 0u);
  EXPECT_FALSE(LiveViewSet::TakeExitNotice(token).has_value()) << "not an exit notice";
  {
    std::optional<LiveViewSet::WindowRequest> taken = LiveViewSet::TakeWindowRequest(token);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->view.get(), &view);
    EXPECT_EQ(taken->request.get(), request.get());
    EXPECT_EQ(view.added, 1);
  }
  EXPECT_EQ(view.released(), 0) << "the reference went with the request";
  EXPECT_FALSE(LiveViewSet::TakeWindowRequest(token).has_value());
  // A request the opener gave up on is forgotten.
  const std::uint32_t second = LiveViewSet::MarkWindowRequest(&view, request);
  LiveViewSet::CancelWindowRequest(second);
  EXPECT_FALSE(LiveViewSet::TakeWindowRequest(second).has_value());
}

// The entry's request for the profile path, answered (or not) by the browser in every way.
TEST_F(ChildThreadTest, TheProfilePathRequest) {
  struct Case {
    const char* name;
    void (*answer)(BrowserPeer& browser, const IPC::Message& request);
    std::wstring stored;
    bool channel_error;
  };
  const Case cases[] = {
      {"reply with a path",
       [](BrowserPeer& browser, const IPC::Message& request) {
         std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(request);
         ViewHostMsg_GetProfilePath::WriteReplyParams(reply.get(),
                                                      base::FilePath(u"C:\\Profile\\Default"));
         ASSERT_TRUE(browser.Send(*reply));
       },
       L"C:\\Profile\\Default", false},
      {"reply with the reply-error bit",
       [](BrowserPeer& browser, const IPC::Message& request) {
         std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(request);
         ViewHostMsg_GetProfilePath::WriteReplyParams(reply.get(), base::FilePath(u"C:\\x"));
         reply->set_reply_error();
         ASSERT_TRUE(browser.Send(*reply));
       },
       L"", false},
      {"reply whose path does not read",
       [](BrowserPeer& browser, const IPC::Message& request) {
         std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(request);
         reply->WriteInt(100);  // 100 units announced, none there
         ASSERT_TRUE(browser.Send(*reply));
       },
       L"", false},
      {"the browser closes the pipe instead",
       [](BrowserPeer& browser, const IPC::Message&) { browser.ClosePipe(); }, L"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::string request_bytes;
    std::thread browser([&] {
      const std::optional<std::string> bytes = browser_->ReceiveRaw();
      if (!bytes) return;
      request_bytes = *bytes;
      const IPC::Message request(bytes->data(), static_cast<int>(bytes->size()));
      c.answer(*browser_, request);
    });
    startup::RequestProfilePath(*main_thread_);
    browser.join();
    EXPECT_EQ(process_globals::ProfilePath(), c.stored);
    // routing -2, type 0x200FF, flags 0x26, the message id as the only item
    ASSERT_EQ(request_bytes.size(), 20u);
    const IPC::Message request(request_bytes.data(), static_cast<int>(request_bytes.size()));
    EXPECT_EQ(request.routing_id(), IPC::MSG_ROUTING_NONE);
    EXPECT_EQ(request.type(), 0x200FFu);
    EXPECT_EQ(request.flags(), 0x26u);
    if (c.channel_error) {
      EXPECT_TRUE(RunLoopUntil([&] { return main_thread_->channel_error_seen(); }));
    } else {
      ASSERT_TRUE(Settle());
      EXPECT_FALSE(main_thread_->channel_error_seen());
    }
  }
}

}  // namespace
