// RenderView_IE in this process with the test prefix's stand-in control: the browser's side of the
// pipe is played here, the page's side through the stand-in's test channel. A page that opens a
// window gets a new view when the browser agrees, and none when it refuses.
#include "host/win/render_view_ie.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/win/message_loop.h"
#include "channel/standin_channel.h"
#include "embedding/win/c_web_browser.h"
#include "embedding/win/x_thread_guard.h"
#include "host/win/child_process_ie.h"
#include "host/win/child_thread_ie.h"
#include "ipc/ipc_sync_message.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/messages/view_messages.h"
#include "tests/support/browser_peer.h"
#include "tests/support/run_loop.h"

namespace {

using test_support::BrowserPeer;
using test_support::RunLoopUntil;

// The opener view is created under kOpenerRoute; an accepting browser gives the window the page
// opens kNewRoute.
constexpr std::int32_t kOpenerRoute = 10;
constexpr std::int32_t kNewRoute = 11;

// The browser's side on a thread of its own: records every message and answers the window
// requests (with kNewRoute, or refusing with MSG_ROUTING_NONE).
class Browser {
 public:
  // The thread starts at construction, so the browser answers from the moment the object exists;
  // the test builds it just before the page opens its window.
  Browser(BrowserPeer& peer, bool accept) : peer_(peer), accept_(accept) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Browser() { Stop(); }
  // Can run more than once: after the first join the thread is no longer joinable, so the
  // destructor's call after an explicit Stop does nothing.
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  struct Seen {
    std::uint32_t type;
    std::int32_t routing;
    std::unique_ptr<IPC::Message> message;
  };
  // Only the thread writes it, so reading it before Stop has joined the thread would race.
  std::vector<Seen> seen;  // read after Stop

 private:
  void Run() {
    while (!stop_.load()) {
      // A bounded wait, so stop_ is checked again after each timeout; a null message means nothing
      // arrived.
      std::unique_ptr<IPC::Message> message = peer_.Receive(100);
      if (!message) continue;
      // The window request is synchronous: the page side waits for this reply, so it is sent
      // before the message is recorded. A refusal answers MSG_ROUTING_NONE; 77 fills the reply's
      // second field either way.
      if (message->type() == ViewHostMsg_CreateWindow::ID) {
        std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(*message);
        ViewHostMsg_CreateWindow::WriteReplyParams(
            reply.get(), accept_ ? kNewRoute : IPC::MSG_ROUTING_NONE, std::int64_t{77});
        static_cast<void>(peer_.Send(*reply));
      }
      if (message->type() == ViewHostMsg_QueryEngine::ID) {
        // The page's address stays with this engine.
        std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(*message);
        ViewHostMsg_QueryEngine::WriteReplyParams(reply.get(), std::int32_t{2});
        static_cast<void>(peer_.Send(*reply));
      }
      // Every message is kept, answered or not, and the message itself moves into seen so the test
      // can read its parameters after Stop.
      seen.push_back({message->type(), message->routing_id(), std::move(message)});
    }
  }

  BrowserPeer& peer_;
  const bool accept_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

class RenderViewTest : public testing::TestWithParam<bool> {
 protected:
  // The window class, guard thread and control hosting come up first, then the tab window that
  // parents the view, then the pipe. The child thread connects to the pipe, and the test takes its
  // hello and sends one back, finishing the handshake before any view message.
  void SetUp() override {
    XWnd::RegisterContainerClass();
    XThreadGuard::Start();
    CWebBrowser::Instance().Start();
    tab_ = ::CreateWindowExW(0, L"Static", L"tab", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(tab_, nullptr);
    browser_ = BrowserPeer::CreatePipe();
    ASSERT_NE(browser_, nullptr);
    process_ = std::make_unique<ChildProcess_IE>();
    process_->set_main_thread(std::make_unique<ChildThread_IE>(browser_->channel_id()));
    ASSERT_TRUE(browser_->WaitForConnection());
    ASSERT_TRUE(browser_->ReceiveRaw().has_value());  // the hello
    ASSERT_TRUE(browser_->SendHello());
  }
  void TearDown() override {
    // The child process goes first, while the tab window it was given is still alive.
    process_.reset();
    ::DestroyWindow(tab_);
  }

  // A member, so the UI loop exists before SetUp and through every RunLoopUntil pump.
  base::MessageLoop loop_{base::MessageLoop::Kind::kUi};
  HWND tab_ = nullptr;
  std::unique_ptr<BrowserPeer> browser_;
  std::unique_ptr<ChildProcess_IE> process_;
};

TEST_P(RenderViewTest, APageThatOpensAWindow) {
  const bool accept = GetParam();
  ViewMsg_CreateView_Params params;
  // The tab's handle is narrowed to the record's 32-bit field; Windows window handles carry only
  // 32 significant bits.
  params.parent_window = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(tab_));
  params.routing_id = kOpenerRoute;
  params.creation_cookie = 5;
  ASSERT_TRUE(browser_->Send(ViewMsg_CreateView(params)));
  // Pumps this thread's loop for up to 20000 ms until the opener view exists.
  ASSERT_TRUE(RunLoopUntil([] { return RenderView_IE::ViewCount() == 1; }, 20000));

  std::optional<standin::StandinChannel> channel =
      standin::StandinChannel::Connect(::GetCurrentProcessId(), 10000);
  ASSERT_TRUE(channel.has_value());
  const std::optional<standin::ChannelReply> list = channel->Call({"list"});
  ASSERT_TRUE(list && list->ok);
  // The control id is the list reply's first token, up to a tab, space or newline; with none, npos
  // keeps the whole payload.
  const std::string control_id = list->payload.substr(0, list->payload.find_first_of("\t \n"));

  Browser browser(*browser_, accept);
  // Taken before the open, so WaitFor sees only log entries written after it.
  const std::uint64_t from = channel->LastSeq();
  const std::optional<standin::ChannelReply> opened =
      channel->Call({"open", control_id, "http://127.0.0.1:1/new.html", "6"});
  ASSERT_TRUE(opened && opened->ok);
  const std::optional<standin::LogEntry> answer = channel->WaitFor(
      from, [](const standin::LogEntry& e) { return e.name == "NewWindow2Answer"; }, 20000);
  ASSERT_TRUE(answer.has_value());
  const std::string got_browser = answer->Field("browser").value_or("?");
  const std::string cancelled = answer->Field("cancel").value_or("?");
  // Accepted means the control got a browser and was not cancelled; refused means the reverse.
  // Both "true" and "1" count as true.
  EXPECT_EQ(got_browser == "true" || got_browser == "1", accept) << got_browser;
  EXPECT_EQ(cancelled == "true" || cancelled == "1", !accept) << cancelled;
  EXPECT_EQ(RenderView_IE::ViewCount(), accept ? 2u : 1u);
  // Joins the browser thread before seen is read.
  browser.Stop();

  int window_requests = 0;
  int shows = 0;
  for (const Browser::Seen& s : browser.seen) {
    if (s.type == ViewHostMsg_CreateWindow::ID) {
      ++window_requests;
      ViewHostMsg_CreateWindow::SendParam sent;
      // The request must carry the opener's routing id and the creation cookie from the create
      // record.
      ASSERT_TRUE(ViewHostMsg_CreateWindow::ReadSendParam(*s.message, &sent));
      EXPECT_EQ(std::get<0>(sent).opener_id, kOpenerRoute);
      EXPECT_EQ(std::get<0>(sent).creation_cookie, 5);
    }
    if (s.type == ViewHostMsg_ShowView::ID) {
      ++shows;
      ViewHostMsg_ShowView::Param shown;
      ASSERT_TRUE(ViewHostMsg_ShowView::Read(*s.message, &shown));
      // The show goes out on the opener's route and names the new view; with no key held the
      // policy gives NEW_FOREGROUND_TAB.
      EXPECT_EQ(s.routing, kOpenerRoute) << "routed to the opener";
      EXPECT_EQ(std::get<0>(shown), kNewRoute);
      EXPECT_EQ(std::get<1>(shown), NEW_FOREGROUND_TAB) << "no key held";
      EXPECT_TRUE(std::get<3>(shown));
    }
  }
  EXPECT_EQ(window_requests, 1);
  EXPECT_EQ(shows, accept ? 1 : 0);

  // Both views close; the last one ends the loop.
  ASSERT_TRUE(browser_->Send(ViewMsg_CloseView(kOpenerRoute)));
  // The new view exists only when the browser accepted, so only then is it closed.
  if (accept) {
    ASSERT_TRUE(browser_->Send(ViewMsg_CloseView(kNewRoute)));
  }
  EXPECT_TRUE(RunLoopUntil([] { return RenderView_IE::ViewCount() == 0; }, 20000));
}

// Names the two instances Accepts and Refuses instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(BrowserAnswers, RenderViewTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Accepts" : "Refuses";
                         });

}  // namespace
