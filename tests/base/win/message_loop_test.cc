// MessageLoop on the real pumps: the UI pump (window messages) and the IO pump (completion port).
#include "base/win/message_loop.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ref_counted.h"
#include "base/runnable_method.h"
#include "base/win/clock.h"
#include "base/win/io_pump.h"
#include "base/win/scoped_handle.h"
#include "base/win/thread.h"
#include "base/win/ui_pump.h"
#include "base/win/waitable_event.h"

namespace base {
namespace {

using Kind = MessageLoop::Kind;

// Each test below runs once per pump kind; the instantiation at the end names the runs Ui and Io.
class MessageLoopTest : public testing::TestWithParam<Kind> {};

TEST_P(MessageLoopTest, TasksRunInOrderAndAPostedTaskRunsAfterThePostingOne) {
  MessageLoop loop(GetParam());
  std::vector<std::string> order;
  loop.Post([&] {
    order.push_back("a");
    // c goes behind b and the quitting task. It still runs because Quit lets queued tasks finish,
    // which gives a, a returns, b, c.
    loop.Post([&] { order.push_back("c"); });
    order.push_back("a returns");
  });
  loop.Post([&] { order.push_back("b"); });
  loop.Post([&] { loop.Quit(); });
  loop.Run();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a returns", "b", "c"}));
}

TEST_P(MessageLoopTest, DelayedTasksRunByTimeThenInPostingOrder) {
  MessageLoop loop(GetParam());
  std::vector<int> order;
  // Many tasks with one delay: most share a run time, and those run in posting order.
  for (int i = 0; i < 50; ++i) loop.PostAfter([&order, i] { order.push_back(i); }, 30);
  loop.PostAfter([&] { order.push_back(-1); }, 10);  // posted last, due first
  // Quit is due at 60 ms, after the whole 30 ms batch, so all fifty tasks and -1 have run when Run
  // returns.
  loop.PostAfter([&] { loop.Quit(); }, 60);
  // Read after every post, so the time spent posting can only shorten the wait that the check
  // below measures.
  const std::int64_t start = TicksNow();
  loop.Run();
  std::vector<int> expected = {-1};
  for (int i = 0; i < 50; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
  // Never early (the clocks count whole milliseconds).
  EXPECT_GE(TicksNow() - start, 59'000);
}

TEST_P(MessageLoopTest, QuitLetsQueuedTasksRunFirst) {
  MessageLoop loop(GetParam());
  int ran = 0;
  // Quit comes first in the queue, yet ran ends at 2 rather than 0: the two tasks already queued
  // still run before Run returns.
  loop.Post([&] { loop.Quit(); });
  loop.Post([&] { ++ran; });
  loop.Post([&] { ++ran; });
  loop.Run();
  EXPECT_EQ(ran, 2);
}

TEST_P(MessageLoopTest, NonNestableTaskWaitsForTheOuterRunToBeIdle) {
  MessageLoop loop(GetParam());
  std::vector<std::string> order;
  loop.Post([&] {
    // Lets the nested Run below run tasks, so the plain task posted next can reach it and end it.
    loop.AllowNestedTasks(true);
    // Posted before the plain task, but held back while the nested run is active. It runs only
    // once the outer task has returned, and its Quit then ends the outer run.
    loop.PostNonNestable([&] {
      order.push_back("non-nestable");
      loop.Quit();
    });
    loop.Post([&] {
      order.push_back("nested task");
      loop.Quit();
    });
    loop.Run();  // nested
    order.push_back("nested run returned");
  });
  loop.Run();
  EXPECT_EQ(order,
            (std::vector<std::string>{"nested task", "nested run returned", "non-nestable"}));
}

TEST_P(MessageLoopTest, TasksFromOtherThreadsWakeTheLoop) {
  MessageLoop loop(GetParam());
  Thread poster("poster");
  ASSERT_TRUE(poster.Start(Kind::kIo));
  int ran = 0;
  const DWORD loop_thread = ::GetCurrentThreadId();
  DWORD ran_on = 0;
  // The loop is idle (waiting) when these arrive.
  poster.message_loop()->PostAfter(
      [&] {
        // All 101 posts come from the poster thread while the test thread waits in Run. The checks
        // below need every one to wake the loop and to run on the loop's thread, not the poster's.
        for (int i = 0; i < 100; ++i) loop.Post([&] { ++ran; });
        loop.Post([&] {
          ran_on = ::GetCurrentThreadId();
          loop.Quit();
        });
      },
      50);
  loop.Run();
  poster.Stop();
  EXPECT_EQ(ran, 100);
  EXPECT_EQ(ran_on, loop_thread);
}

// Counts runs and deletions; its destructor may post one more task to the loop.
class TaskProbe : public Task {
 public:
  // runs and deletions point to counters the test owns. When post_on_delete is set, the destructor
  // posts a fresh probe that has none, so each such probe adds exactly one more deletion and never
  // starts a chain.
  TaskProbe(int* runs, int* deletions, MessageLoop* post_on_delete = nullptr)
      : runs_(runs), deletions_(deletions), post_on_delete_(post_on_delete) {}
  ~TaskProbe() override {
    ++*deletions_;
    if (post_on_delete_) post_on_delete_->Post(std::make_unique<TaskProbe>(runs_, deletions_));
  }
  void Run() override { ++*runs_; }

 private:
  int* runs_;
  int* deletions_;
  MessageLoop* post_on_delete_;
};

// Reports its own destruction through deleted_, which lets a test see that a task holding it
// dropped it.
class Tracked : public RefCountedThreadSafe<Tracked> {
 public:
  explicit Tracked(bool* deleted) : deleted_(deleted) {}
  ~Tracked() { *deleted_ = true; }
  void Touch() {}

 private:
  bool* deleted_;
};

TEST_P(MessageLoopTest, DestroyingTheLoopDeletesQueuedTasksWithoutRunningThem) {
  int runs = 0;
  int deletions = 0;
  bool tracked_deleted = false;
  {
    MessageLoop loop(GetParam());
    // Delayed tasks that reach the delayed queue during a short run.
    loop.PostAfter(std::make_unique<TaskProbe>(&runs, &deletions), 60'000);
    // Its destructor posts to the loop while the loop is being torn down; that late task must also
    // be deleted without running.
    loop.PostAfter(std::make_unique<TaskProbe>(&runs, &deletions, &loop), 60'000);
    loop.Post([&] { loop.Quit(); });
    loop.Run();
    // Still in the incoming queue at destruction: immediate, delayed and non-nestable ones.
    loop.Post(std::make_unique<TaskProbe>(&runs, &deletions, &loop));
    loop.PostAfter(std::make_unique<TaskProbe>(&runs, &deletions), 5);
    loop.PostNonNestable(std::make_unique<TaskProbe>(&runs, &deletions));
    // tracked_deleted turning true shows that deleting this unrun task released the Tracked
    // object.
    loop.Post(NewRunnableMethod(new Tracked(&tracked_deleted), &Tracked::Touch));
  }
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(deletions, 7);  // five posted, two more posted by destructors
  EXPECT_TRUE(tracked_deleted);
  // Once destroyed, the loop is no longer this thread's current loop.
  EXPECT_EQ(MessageLoop::current(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Pumps, MessageLoopTest, testing::Values(Kind::kUi, Kind::kIo),
                         [](const testing::TestParamInfo<Kind>& info) {
                           // Gives the instances readable names, so a failure shows which pump it
                           // came from.
                           return info.param == Kind::kUi ? "Ui" : "Io";
                         });

// --- The UI pump --------------------------------------------------------------------------------

// A plain window of the test thread that records the messages it is sent.
class TestWindow {
 public:
  using Handler = std::function<void(UINT)>;
  explicit TestWindow(Handler handler) : handler_(std::move(handler)) {
    // The function-local static registers the class once, on the first construction in the
    // process.
    static const ATOM kClass = [] {
      WNDCLASSEXW window_class = {};
      window_class.cbSize = sizeof(window_class);
      window_class.lpfnWndProc = &TestWindow::Procedure;
      window_class.hInstance = ::GetModuleHandleW(nullptr);
      window_class.lpszClassName = L"TesselTestWindow";
      return ::RegisterClassExW(&window_class);
    }();
    // HWND_MESSAGE makes a message-only window: it is never shown and receives only messages sent
    // or posted to it.
    window_ = ::CreateWindowExW(0, MAKEINTATOM(kClass), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~TestWindow() { ::DestroyWindow(window_); }
  HWND get() const { return window_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<TestWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Only messages from WM_APP up reach the handler. Every message, handled or not, still goes to
    // DefWindowProcW.
    if (self && message >= WM_APP) self->handler_(message);
    return ::DefWindowProcW(window, message, wparam, lparam);
  }

  Handler handler_;
  HWND window_ = nullptr;
};

// The kind of loop a dialog or a menu runs: messages only, until told to stop.
void RunModalLoop(const bool& done) {
  MSG message;
  // done is tested only before each GetMessageW, so whoever sets it must also post a message to
  // wake a blocked call. A WM_QUIT (0) or an error (-1) also ends the loop.
  while (!done && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

TEST(UiPumpTest, WmQuitEndsTheNestedRunAndIsPostedAgainForTheOuterOne) {
  MessageLoop loop(Kind::kUi);
  std::vector<std::string> order;
  loop.Post([&] {
    loop.AllowNestedTasks(true);
    ::PostQuitMessage(3);
    loop.Run();
    order.push_back("nested run returned");
  });
  loop.Run();  // no Quit: the re-posted WM_QUIT ends it
  order.push_back("outer run returned");
  EXPECT_EQ(order, (std::vector<std::string>{"nested run returned", "outer run returned"}));
  MSG message;
  // The outer run re-posts WM_QUIT in turn, so it is still queued afterwards with its exit code 3.
  ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 3u);
}

TEST(UiPumpTest, ANestedRunInsideATaskRunsNoTaskUnlessAllowed) {
  MessageLoop loop(Kind::kUi);
  bool ran = false;
  bool ran_in_nested_run = false;
  loop.Post([&] {
    loop.Post([&] { ran = true; });
    ::PostQuitMessage(0);
    // Nested tasks are not allowed here, so the task posted just above stays queued and ran is
    // still false when this run returns.
    loop.Run();  // window messages only: the WM_QUIT ends it
    ran_in_nested_run = ran;
  });
  loop.Run();  // ended by the re-posted WM_QUIT
  MSG message;
  ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  loop.Post([&] { loop.Quit(); });
  loop.Run();
  EXPECT_FALSE(ran_in_nested_run);
  EXPECT_TRUE(ran);
}

TEST(UiPumpTest, TasksRunInsideAModalLoopOfAWindowMessageHandler) {
  MessageLoop loop(Kind::kUi);
  bool immediate_ran_inside = false;
  bool delayed_ran_inside = false;
  bool done = false;
  bool in_modal_loop = false;
  TestWindow window([&](UINT message) {
    // Enters the modal loop only for WM_APP, so the test controls when the nesting starts.
    if (message != WM_APP) return;
    loop.Post([&] { immediate_ran_inside = in_modal_loop; });
    loop.PostAfter(
        [&] {
          delayed_ran_inside = in_modal_loop;
          done = true;
          ::PostMessageW(nullptr, WM_NULL, 0, 0);  // wake GetMessage
        },
        30);
    in_modal_loop = true;
    // The test expects both tasks to run inside this loop, which dispatches every message on the
    // thread, the pump's own messages included.
    RunModalLoop(done);
    in_modal_loop = false;
  });
  // Posting from a task makes WM_APP arrive while the loop is already running.
  loop.Post([&] { ::PostMessageW(window.get(), WM_APP, 0, 0); });
  // A backstop well after the 30 ms task that ends the modal loop, so Run always returns.
  loop.PostAfter([&] { loop.Quit(); }, 200);
  loop.Run();
  EXPECT_TRUE(immediate_ran_inside);
  EXPECT_TRUE(delayed_ran_inside);
}

TEST(UiPumpTest, TasksWaitWhileAModalLoopRunsInsideATask) {
  MessageLoop loop(Kind::kUi);
  bool ran_during_modal_loop = false;
  bool ran = false;
  bool done = false;
  bool in_modal_loop = false;
  loop.Post([&] {
    loop.Post([&] {
      ran_during_modal_loop = in_modal_loop;
      ran = true;
      loop.Quit();
    });
    // A thread timer with no window. Its WM_TIMER is recognised by the id SetTimer returns and
    // ends the modal loop after about 100 ms.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, nullptr);
    in_modal_loop = true;
    MSG message;
    while (!done && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == WM_TIMER && message.wParam == timer) done = true;
      ::DispatchMessageW(&message);
    }
    in_modal_loop = false;
    ::KillTimer(nullptr, timer);
  });
  loop.Run();
  EXPECT_TRUE(ran);
  // The task posted inside the outer task runs only after that task, with its modal loop, has
  // returned.
  EXPECT_FALSE(ran_during_modal_loop);
}

// Global because the hook procedure gets no context of its own for its chain handle.
HHOOK g_filter_hook = nullptr;
LRESULT CALLBACK TakeWmApp5(int code, WPARAM wparam, LPARAM lparam) {
  const auto* message = reinterpret_cast<const MSG*>(lparam);
  // The test expects the pump to drop WM_APP + 5 when the hook returns nonzero for it under
  // UiPump::kMessageFilterCode. Every other call goes on down the chain.
  if (code == UiPump::kMessageFilterCode && message->message == WM_APP + 5) return 1;
  return ::CallNextHookEx(g_filter_hook, code, wparam, lparam);
}

TEST(UiPumpTest, AMessageFilterHookCanTakeMessages) {
  MessageLoop loop(Kind::kUi);
  std::vector<UINT> seen;
  TestWindow window([&](UINT message) { seen.push_back(message); });
  // A thread-local WH_MSGFILTER hook, installed before the messages are posted, so it is in place
  // when the pump first sees them.
  g_filter_hook = ::SetWindowsHookExW(WH_MSGFILTER, &TakeWmApp5, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(g_filter_hook, nullptr);
  ::PostMessageW(window.get(), WM_APP + 5, 0, 0);
  ::PostMessageW(window.get(), WM_APP + 6, 0, 0);
  loop.PostAfter([&] { loop.Quit(); }, 50);
  loop.Run();
  ::UnhookWindowsHookEx(g_filter_hook);
  EXPECT_EQ(seen, std::vector<UINT>{WM_APP + 6});
}

TEST(UiPumpTest, AForgedWakeUpMessageIsIgnored) {
  MessageLoop loop(Kind::kUi);
  const HWND pump_window = loop.ui_pump()->window();
  ASSERT_NE(pump_window, nullptr);
  wchar_t class_name[64] = {};
  ::GetClassNameW(pump_window, class_name, 64);
  EXPECT_STREQ(class_name, L"Tessel_MessagePumpWindow");
  // Anyone may post to the pump's window; a wParam that is not the pump must not be followed.
  ::PostMessageW(pump_window, UiPump::kMsgHaveWork, 0x12345678, 0);
  ::PostMessageW(pump_window, WM_TIMER, 0x12345678, 0);
  int ran = 0;
  loop.Post([&] { ++ran; });
  loop.PostAfter([&] { loop.Quit(); }, 30);
  loop.Run();
  // The real task still runs exactly once, and the 30 ms Quit still ends the run despite the
  // forged messages.
  EXPECT_EQ(ran, 1);
}

TEST(UiPumpTest, PumpsOnTwoThreadsShareTheWindowClass) {
  Thread other("other_ui");
  ASSERT_TRUE(other.Start(Kind::kUi));
  {
    MessageLoop loop(Kind::kUi);
    EXPECT_NE(loop.ui_pump()->window(), nullptr);
  }
  // The other thread's pump still has its class and window: it still runs tasks.
  WaitableEvent ran(true, false);
  other.message_loop()->Post([&] { ran.Signal(); });
  EXPECT_TRUE(ran.TimedWait(5000));
  other.Stop();
  // Once both earlier pumps are gone, a new pump on this thread must still get a window.
  MessageLoop again(Kind::kUi);
  EXPECT_NE(again.ui_pump()->window(), nullptr);
}

// --- The IO pump --------------------------------------------------------------------------------

// A connected pair of overlapped pipe ends.
struct PipePair {
  PipePair() {
    static int counter = 0;
    // The process id together with the per-process counter gives each pair its own pipe name,
    // within this process and across test processes.
    const std::wstring name = L"\\\\.\\pipe\\tessel-test-io-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++counter);
    // One instance in byte mode with 4096-byte buffers. The client's CreateFileW below connects to
    // it directly, with no ConnectNamedPipe.
    server.Reset(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                    PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr));
    client.Reset(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
  }
  void WriteToServer(const char* text) {
    OVERLAPPED overlapped = {};
    DWORD written = 0;
    ::WriteFile(client.Get(), text, static_cast<DWORD>(strlen(text)), nullptr, &overlapped);
    ::GetOverlappedResult(client.Get(), &overlapped, &written, TRUE);
  }
  win::ScopedFileHandle server;
  win::ScopedFileHandle client;
};

class RecordingHandler : public IoHandler {
 public:
  // Appends each completion to three parallel vectors, so index i of each describes the i-th
  // completion in order of arrival.
  void CompletionArrived(IoContext* context, DWORD bytes, DWORD error) override {
    contexts.push_back(context);
    byte_counts.push_back(bytes);
    errors.push_back(error);
  }
  std::vector<IoContext*> contexts;
  std::vector<DWORD> byte_counts;
  std::vector<DWORD> errors;
};

TEST(IoPumpTest, CompletionsReachTheirHandlerAndAFilterPutsOthersAside) {
  MessageLoop loop(Kind::kIo);
  IoPump* const pump = loop.io_pump();
  PipePair first;
  PipePair second;
  ASSERT_TRUE(first.server && first.client && second.server && second.client);
  RecordingHandler first_handler;
  RecordingHandler second_handler;
  ASSERT_TRUE(pump->AttachHandle(first.server.Get(), &first_handler));
  ASSERT_TRUE(pump->AttachHandle(second.server.Get(), &second_handler));
  // The OVERLAPPED starts zeroed, and the context names its handler; the pump delivers each
  // completion to that handler.
  IoContext first_read = {{}, &first_handler};
  IoContext second_read = {{}, &second_handler};
  char first_buffer[16];
  char second_buffer[16];
  ::ReadFile(first.server.Get(), first_buffer, sizeof(first_buffer), nullptr,
             &first_read.overlapped);
  ::ReadFile(second.server.Get(), second_buffer, sizeof(second_buffer), nullptr,
             &second_read.overlapped);
  second.WriteToServer("abc");  // completes first
  first.WriteToServer("hello");

  // Waiting for the first handler only: the second one's completion is put aside.
  // (the second pipe's completion, which came first, is taken off the port and put aside).
  while (first_handler.contexts.empty() && pump->WaitForCompletion(5000, &first_handler)) {
  }
  ASSERT_EQ(first_handler.contexts.size(), 1u);
  EXPECT_EQ(first_handler.contexts[0], &first_read);
  EXPECT_EQ(first_handler.byte_counts[0], 5u);
  EXPECT_EQ(first_handler.errors[0], 0u);
  EXPECT_TRUE(second_handler.contexts.empty());
  // A wait without a filter delivers what was put aside.
  EXPECT_TRUE(pump->WaitForCompletion(0, nullptr));
  ASSERT_EQ(second_handler.contexts.size(), 1u);
  EXPECT_EQ(second_handler.byte_counts[0], 3u);

  // A failed operation reports its error and no bytes.
  ::ReadFile(first.server.Get(), first_buffer, sizeof(first_buffer), nullptr,
             &first_read.overlapped);
  // Closing the client end breaks the pipe, so the pending read completes with ERROR_BROKEN_PIPE
  // and zero bytes.
  first.client.Reset();
  EXPECT_TRUE(pump->WaitForCompletion(5000, &first_handler));
  ASSERT_EQ(first_handler.contexts.size(), 2u);
  EXPECT_EQ(first_handler.byte_counts[1], 0u);
  EXPECT_EQ(first_handler.errors[1], static_cast<DWORD>(ERROR_BROKEN_PIPE));
  // Nothing left: a wait with time-out 0 reports nothing.
  EXPECT_FALSE(pump->WaitForCompletion(0, nullptr));
}

TEST(IoPumpTest, ACompletionWithoutHandlerIsLeftToThePump) {
  MessageLoop loop(Kind::kIo);
  PipePair pipe;
  RecordingHandler handler;
  ASSERT_TRUE(loop.io_pump()->AttachHandle(pipe.server.Get(), &handler));
  // The owner gave up on its operation: the pump deletes the context when it completes.
  auto* orphan = new IoContext{{}, &handler};
  char buffer[8];
  ::ReadFile(pipe.server.Get(), buffer, sizeof(buffer), nullptr, &orphan->overlapped);
  // Cleared after the read is already pending, so the pump must handle a completion whose context
  // has no handler.
  orphan->handler = nullptr;
  pipe.WriteToServer("x");
  EXPECT_TRUE(loop.io_pump()->WaitForCompletion(5000, nullptr));
  // The handler gets nothing, because the context no longer points to it.
  EXPECT_TRUE(handler.contexts.empty());
}

}  // namespace
}  // namespace base
