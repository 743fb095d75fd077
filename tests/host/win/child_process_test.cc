// The engine-host objects in this process: ChildProcess_IE with its IO thread, ChildThread_IE on
// a UI loop of the test thread, and the browser's raw end of the pipe.
#include "host/win/child_process_ie.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/win/message_loop.h"
#include "base/win/thread.h"
#include "host/win/child_thread_ie.h"
#include "tests/support/browser_peer.h"

namespace {

using test_support::BrowserPeer;

// Upper bound for any wait on the loop or the pipe. A case that expects no quit passes a shorter
// one.
constexpr DWORD kTimeoutMs = 10000;

// Records what reaches the main-thread object's control-message handler.
class TestChildThread : public ChildThread_IE {
 public:
  using ChildThread_IE::ChildThread_IE;
  // Polls the shutdown event with a zero timeout while the process object destroys this
  // main-thread object. ChildProcess_IE::current() is dereferenced here, so it must still return
  // the process at that point.
  ~TestChildThread() override {
    if (shutdown_signalled_at_destruction) {
      *shutdown_signalled_at_destruction =
          ::WaitForSingleObject(ChildProcess_IE::current()->ShutdownEvent(), 0) == WAIT_OBJECT_0;
    }
  }
  void ReceiveControlMessage(const IPC::Message& message) override {
    control_types.push_back(message.type());
    control_threads.push_back(::GetCurrentThreadId());
  }

  std::vector<std::uint32_t> control_types;
  std::vector<DWORD> control_threads;
  // Set at destruction: whether the shutdown event was signalled by then.
  bool* shutdown_signalled_at_destruction = nullptr;
};

// Runs the loop until it quits or timeout_ms pass; true when it quit by itself.
bool RunUntilQuit(base::MessageLoop& loop, DWORD timeout_ms = kTimeoutMs) {
  // Both flags are shared because the timer task can outlive this call. If the loop quits by
  // itself first, the task stays queued and runs during a later Run, where finished makes it
  // return without quitting. Example: a run quits at 50 ms, and the 10000 ms task then fires
  // during the next RunUntilQuit on the same loop and does nothing.
  auto timed_out = std::make_shared<bool>(false);
  auto finished = std::make_shared<bool>(false);
  loop.PostAfter(
      [&loop, timed_out, finished] {
        if (*finished) return;
        *timed_out = true;
        loop.Quit();
      },
      static_cast<int>(timeout_ms));
  loop.Run();
  *finished = true;
  return !*timed_out;
}

class ChildProcessTest : public testing::Test {
 protected:
  // The process object with a main thread connected to a fresh pipe of the browser's side.
  void StartProcess() {
    // The pipe comes first so its channel id exists for the main thread to connect to. Tests start
    // only after both hellos have been exchanged.
    browser_ = BrowserPeer::CreatePipe();
    ASSERT_NE(browser_, nullptr);
    process_ = std::make_unique<ChildProcess_IE>();
    ASSERT_EQ(ChildProcess_IE::current(), process_.get());
    ASSERT_NE(process_->io_message_loop(), nullptr);
    auto main_thread = std::make_unique<TestChildThread>(browser_->channel_id());
    main_thread_ = main_thread.get();
    process_->set_main_thread(std::move(main_thread));
    ASSERT_TRUE(browser_->WaitForConnection());
    ASSERT_TRUE(browser_->ReceiveRaw().has_value());  // the hello
    ASSERT_TRUE(browser_->SendHello());
  }

  // Constructed before process_ and destroyed after it, so this thread's UI loop exists for as
  // long as the main-thread object runs on it.
  base::MessageLoop loop_{base::MessageLoop::Kind::kUi};
  std::unique_ptr<BrowserPeer> browser_;
  std::unique_ptr<ChildProcess_IE> process_;
  // Owned by process_; it dangles once process_ is reset.
  TestChildThread* main_thread_ = nullptr;
};

TEST_F(ChildProcessTest, TheBrowserClosingThePipeEndsTheMainLoop) {
  StartProcess();
  // The pipe is closed only after the loop has started, so the quit comes from the channel error
  // the host sees.
  loop_.PostAfter([&] { browser_->ClosePipe(); }, 50);
  EXPECT_TRUE(RunUntilQuit(loop_));
  EXPECT_TRUE(main_thread_->channel_error_seen());
}

TEST_F(ChildProcessTest, APipeThatDoesNotExistEndsTheMainLoop) {
  // No StartProcess here: the channel id was never created on the browser side, so connecting
  // fails and the error alone quits the loop.
  process_ = std::make_unique<ChildProcess_IE>();
  auto main_thread = std::make_unique<TestChildThread>(BrowserPeer::NewChannelId());
  TestChildThread* const raw = main_thread.get();
  process_->set_main_thread(std::move(main_thread));
  EXPECT_TRUE(RunUntilQuit(loop_));
  EXPECT_TRUE(raw->channel_error_seen());
}

TEST_F(ChildProcessTest, ReleasingTheLastProcessReference) {
  struct Case {
    const char* name;
    bool shutdown_check;
    bool channel_error;
    bool quits;
  };
  const Case cases[] = {
      {"default: the last view ends the process", false, false, true},
      {"shutdown check with a healthy channel", true, false, false},
      {"shutdown check after a channel error", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartProcess();
    if (c.shutdown_check) main_thread_->RequireShutdownCheck();
    if (c.channel_error) {
      browser_->ClosePipe();
      ASSERT_TRUE(RunUntilQuit(loop_));  // the error itself quits once
    }
    // The releases run from posted tasks, so the last one happens inside Run. By default it quits
    // the loop. With a shutdown check it quits only once the channel has failed, and in the
    // healthy case the short 300 ms timeout ends the run.
    process_->AddProcessRef();
    process_->AddProcessRef();
    loop_.Post([&] { process_->ReleaseProcessRef(); });
    loop_.Post([&] { process_->ReleaseProcessRef(); });
    EXPECT_EQ(RunUntilQuit(loop_, c.quits ? kTimeoutMs : 300), c.quits);
    // Reset in this order in every case, so the next StartProcess builds a new process and a new
    // pipe.
    process_.reset();
    browser_.reset();
  }
}

TEST_F(ChildProcessTest, OnlyControlMessagesReachTheControlHandlerOnTheMainThread) {
  StartProcess();
  // Sent as control, routed, then unknown control. The handler sees both control types in order,
  // the unknown one included, but not the message routed to 7. Every call arrives on this thread.
  IPC::Message control(IPC::MSG_ROUTING_CONTROL, 0x10002);
  IPC::Message unknown_control(IPC::MSG_ROUTING_CONTROL, 0x1FFFF);
  IPC::Message routed(7, 0x10005);
  ASSERT_TRUE(browser_->Send(control));
  ASSERT_TRUE(browser_->Send(routed));
  ASSERT_TRUE(browser_->Send(unknown_control));
  // Closing the pipe 200 ms later ends the loop after the three messages have had time to arrive.
  loop_.PostAfter([&] { browser_->ClosePipe(); }, 200);
  EXPECT_TRUE(RunUntilQuit(loop_));
  EXPECT_EQ(main_thread_->control_types, (std::vector<std::uint32_t>{0x10002, 0x1FFFF}));
  for (const DWORD thread : main_thread_->control_threads) {
    EXPECT_EQ(thread, ::GetCurrentThreadId());
  }
}

TEST_F(ChildProcessTest, AnyThreadMaySend) {
  StartProcess();
  base::Thread other("sender");
  ASSERT_TRUE(other.Start(base::MessageLoop::Kind::kIo));
  // The send comes from a second thread with its own IO loop, which is neither the test thread nor
  // the process's IO thread. The browser then reads the message with its routing and type intact.
  other.message_loop()->Post([this] {
    auto message = std::make_unique<IPC::Message>(IPC::MSG_ROUTING_CONTROL, 0x20010);
    message->WriteInt(99);
    EXPECT_TRUE(main_thread_->Send(std::move(message)));
  });
  other.Stop();
  const std::unique_ptr<IPC::Message> received = browser_->Receive();
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->type(), 0x20010u);
  EXPECT_EQ(received->routing_id(), IPC::MSG_ROUTING_CONTROL);
}

TEST_F(ChildProcessTest, ShutdownSignalsFirstAndLeavesThePipeToTheProcessEnd) {
  StartProcess();
  bool signalled = false;
  main_thread_->shutdown_signalled_at_destruction = &signalled;
  // Destroying the process destroys the main-thread object, whose destructor records the event
  // state; true means shutdown was signalled before that.
  process_.reset();
  EXPECT_TRUE(signalled);
  EXPECT_EQ(ChildProcess_IE::current(), nullptr);
  // This side did not close the pipe: the browser sees no end of it (the process would).
  EXPECT_FALSE(browser_->ReceiveRaw(300).has_value());
  // The browser can still write, so the host's end of the pipe remains open after the process
  // object is gone.
  EXPECT_TRUE(browser_->SendHello());
}

}  // namespace
