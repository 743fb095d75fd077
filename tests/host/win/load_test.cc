// The host's channel under load, in this process and without stand-ins: ChildProcess_IE with its
// IO thread, the main-thread object ChildThread_IE with its blocking channel front and its router,
// and the browser's raw end of the pipe driven by two threads of its own (one reads, one writes).
//
// Several host threads send asynchronous messages, each thread with a synchronous cookie request
// after every few, while the browser sends routed and control messages. Every message carries its
// sender's sequence number: each side checks that nothing is lost and that every sender's
// messages arrive in the order sent. The work runs in ten equal phases; between phases everything
// sent has been handled, and the process's handle count, private bytes and heap bytes in use are
// taken. Those after the first phase and after the last must not differ by more than a small
// tolerance.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/win/message_loop.h"
#include "host/win/child_process_ie.h"
#include "host/win/child_thread_ie.h"
#include "host/win/process_globals.h"
#include "ipc/ipc_sync_message.h"
#include "ipc/message_framer.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/messages/view_messages.h"
#include "tests/support/pipe_end.h"
#include "tests/support/process_figures.h"
#include "tests/support/run_loop.h"
#include "url/gurl.h"

namespace {

using test_support::MeasureProcess;
using test_support::PipeEnd;
using test_support::ProcessFigures;

constexpr int kPhases = 10;
constexpr int kSenderThreads = 4;
// Asynchronous messages from the host threads together, and the synchronous request each thread
// sends after every kSyncEvery of its asynchronous ones.
constexpr int kHostMessages = 100'000;
constexpr int kSyncEvery = 50;
constexpr int kAsyncPerThreadPhase = kHostMessages / kSenderThreads / kPhases;
constexpr int kSyncPerThreadPhase = kAsyncPerThreadPhase / kSyncEvery;
// Messages from the browser: every kControlEvery-th one a control message, the others routed
// to kRoutes views in turn.
constexpr int kPeerMessages = 100'000;
constexpr int kPeerPerPhase = kPeerMessages / kPhases;
constexpr int kControlEvery = 5;
constexpr int kRoutes = 4;
// The browser writes its messages in chunks of about this size.
constexpr std::size_t kPeerChunk = 16 * 1024;
constexpr DWORD kPhaseTimeoutMs = 120'000;
// Growth allowed between the first and the last phase. Nothing the load creates should remain;
// the slack covers the heap's own bookkeeping.
constexpr std::int64_t kHandleTolerance = 4;
constexpr std::int64_t kPrivateBytesTolerance = 1 << 20;
constexpr std::int64_t kHeapBytesTolerance = 64 * 1024;

static_assert(kHostMessages % (kSenderThreads * kPhases) == 0);
static_assert(kAsyncPerThreadPhase % kSyncEvery == 0);
static_assert(kPeerMessages % kPhases == 0);

std::string CookieUrl(int sender, std::int32_t sequence) {
  return "http://load.test/" + std::to_string(sender) + "/" + std::to_string(sequence);
}

std::string CookieValue(int sender, std::int32_t sequence) {
  return "n=" + std::to_string(sender) + "." + std::to_string(sequence);
}

// The first few faults that any thread saw, for the report.
class Faults {
 public:
  void Add(std::string what) {
    std::lock_guard guard(lock_);
    ++count_;
    if (kept_.size() < 10) kept_.push_back(std::move(what));
  }
  [[nodiscard]] int count() {
    std::lock_guard guard(lock_);
    return count_;
  }
  [[nodiscard]] std::string Describe() {
    std::lock_guard guard(lock_);
    std::string text;
    for (const std::string& fault : kept_) text += fault + "\n";
    return text;
  }

 private:
  std::mutex lock_;
  int count_ = 0;
  std::vector<std::string> kept_;
};

// Lets the load's threads into one phase after another; Abort lets every waiter out for good.
class PhaseGate {
 public:
  void Open(int phase) {
    std::lock_guard guard(lock_);
    open_phase_ = phase;
    changed_.notify_all();
  }
  void Abort() {
    std::lock_guard guard(lock_);
    aborted_ = true;
    changed_.notify_all();
  }
  // False once aborted.
  [[nodiscard]] bool WaitFor(int phase) {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [&] { return aborted_ || open_phase_ >= phase; });
    return !aborted_;
  }
  [[nodiscard]] bool aborted() {
    std::lock_guard guard(lock_);
    return aborted_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int open_phase_ = -1;
  bool aborted_ = false;
};

// A thread of the load stays until the last figures are taken: its end would free its stack and
// close its handle, and hide growth.
void HoldUntilMeasured(PhaseGate* gate) { static_cast<void>(gate->WaitFor(kPhases)); }

// The browser's end: a reader thread checks every host message and answers the cookie requests;
// a writer thread sends the browser's messages, phase by phase. Both write under one lock, in
// whole messages.
class Browser {
 public:
  Browser(PipeEnd* end, PhaseGate* gate, Faults* faults) : end_(end), gate_(gate), faults_(faults) {
    for (std::int32_t& next : next_from_sender_) next = 0;
  }

  void Start() {
    reader_ = std::thread([this] { ReadAll(); });
    writer_ = std::thread([this] { WritePhases(); });
  }
  void Join() {
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
  }

  [[nodiscard]] int async_received() const noexcept { return async_received_.load(); }
  [[nodiscard]] int sync_answered() const noexcept { return sync_answered_.load(); }
  [[nodiscard]] int phases_written() const noexcept { return phases_written_.load(); }

 private:
  void ReadAll() {
    constexpr int kExpected = kHostMessages + kHostMessages / kSyncEvery;
    std::vector<char> buffer(64 * 1024);
    IPC::MessageFramer framer;
    int seen = 0;
    while (seen < kExpected) {
      const std::size_t read = end_->ReadSome(buffer.data(), buffer.size());
      if (read == 0) {
        if (!gate_->aborted()) faults_->Add("the browser's read failed");
        return;
      }
      const bool framed = framer.Consume(buffer.data(), read, [&](const IPC::Message& message) {
        ++seen;
        HostMessage(message);
      });
      if (!framed) {
        faults_->Add("the host wrote a message beyond the size limit");
        return;
      }
    }
    HoldUntilMeasured(gate_);
  }

  // Checks the sender's sequence number; the sender is known from the message.
  void Sequence(int sender, std::int32_t sequence, const char* what) {
    if (sender < 0 || sender >= kSenderThreads) {
      faults_->Add(std::string(what) + " from an unknown sender " + std::to_string(sender));
      return;
    }
    std::int32_t& next = next_from_sender_[sender];
    if (sequence != next) {
      faults_->Add(std::string(what) + " of sender " + std::to_string(sender) + ": expected " +
                   std::to_string(next) + ", got " + std::to_string(sequence));
    }
    next = sequence + 1;
  }

  void HostMessage(const IPC::Message& message) {
    if (message.type() == ViewHostMsg_UpdateState::ID) {
      ViewHostMsg_UpdateState::Param params;
      if (!ViewHostMsg_UpdateState::Read(message, &params)) {
        faults_->Add("an UpdateState that does not read");
        return;
      }
      Sequence(message.routing_id() - 1, std::get<0>(params), "UpdateState");
      async_received_.fetch_add(1);
      return;
    }
    if (message.type() == ViewHostMsg_GetCookies::ID && message.is_sync()) {
      ViewHostMsg_GetCookies::SendParam params;
      if (!ViewHostMsg_GetCookies::ReadSendParam(message, &params)) {
        faults_->Add("a GetCookies request that does not read");
        return;
      }
      // The path is /<sender>/<sequence>.
      const std::string path = std::get<0>(params).path();
      int sender = -1;
      int sequence = -1;
      if (std::sscanf(path.c_str(), "/%d/%d", &sender, &sequence) != 2) {
        faults_->Add("a GetCookies request for " + std::get<0>(params).spec());
        return;
      }
      Sequence(sender, sequence, "GetCookies");
      std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(message);
      ViewHostMsg_GetCookies::WriteReplyParams(reply.get(), CookieValue(sender, sequence));
      if (!Write(reply->data(), reply->size()) && !gate_->aborted()) {
        faults_->Add("the browser could not write a reply");
      }
      sync_answered_.fetch_add(1);
      return;
    }
    faults_->Add("an unexpected message of type " + std::to_string(message.type()));
  }

  void WritePhases() {
    std::int32_t sequence = 0;
    std::string chunk;
    for (int phase = 0; phase < kPhases; ++phase) {
      if (!gate_->WaitFor(phase)) return;
      for (int i = 0; i < kPeerPerPhase; ++i, ++sequence) {
        if (sequence % kControlEvery == 0) {
          const ViewMsg_SetNextPageId message(sequence);
          chunk.append(static_cast<const char*>(message.data()), message.size());
        } else {
          const ViewMsg_Zoom message(1 + sequence % kRoutes, sequence);
          chunk.append(static_cast<const char*>(message.data()), message.size());
        }
        if (chunk.size() >= kPeerChunk || i + 1 == kPeerPerPhase) {
          if (!Write(chunk.data(), chunk.size())) {
            if (!gate_->aborted()) faults_->Add("the browser's write failed");
            return;
          }
          chunk.clear();
        }
      }
      phases_written_.fetch_add(1);
    }
    HoldUntilMeasured(gate_);
  }

  bool Write(const void* data, std::size_t size) {
    std::lock_guard guard(write_lock_);
    return end_->Write(static_cast<const char*>(data), size);
  }

  PipeEnd* const end_;
  PhaseGate* const gate_;
  Faults* const faults_;
  std::mutex write_lock_;
  std::int32_t next_from_sender_[kSenderThreads];  // reader thread only
  std::atomic<int> async_received_{0};
  std::atomic<int> sync_answered_{0};
  std::atomic<int> phases_written_{0};
  std::thread reader_;
  std::thread writer_;
};

// The browser's messages as the main thread receives them: one sequence across control and routed
// messages, since the browser is a single sender. Main thread only.
class BrowserOrder {
 public:
  explicit BrowserOrder(Faults* faults) : faults_(faults) {}

  void Saw(std::int32_t sequence, std::int32_t routing_id) {
    const std::int32_t expected_route =
        sequence % kControlEvery == 0 ? IPC::MSG_ROUTING_CONTROL : 1 + sequence % kRoutes;
    if (sequence != next_ || routing_id != expected_route) {
      faults_->Add("browser message " + std::to_string(sequence) + " on route " +
                   std::to_string(routing_id) + ", expected " + std::to_string(next_));
    }
    next_ = sequence + 1;
    ++handled_;
  }
  [[nodiscard]] int handled() const noexcept { return handled_; }

 private:
  Faults* const faults_;
  std::int32_t next_ = 0;
  int handled_ = 0;
};

// A view's place in the router.
class RouteRecorder : public IPC::Channel::Listener {
 public:
  RouteRecorder(BrowserOrder* order, Faults* faults) : order_(order), faults_(faults) {}

  void ReceiveMessage(const IPC::Message& message) override {
    ViewMsg_Zoom::Param params;
    if (message.type() != ViewMsg_Zoom::ID || !ViewMsg_Zoom::Read(message, &params)) {
      faults_->Add("a routed message that is not a readable ViewMsg_Zoom");
      return;
    }
    order_->Saw(std::get<0>(params), message.routing_id());
  }
  void ChannelConnected(std::int32_t) override {}
  void ChannelError() override {}

 private:
  BrowserOrder* const order_;
  Faults* const faults_;
};

// The real main-thread object; the control messages are noted on their way to its own handling.
class ObservedChildThread : public ChildThread_IE {
 public:
  ObservedChildThread(std::string channel_name, BrowserOrder* order)
      : ChildThread_IE(std::move(channel_name)), order_(order) {}

  void ReceiveControlMessage(const IPC::Message& message) override {
    ViewMsg_SetNextPageId::Param params;
    if (message.type() == ViewMsg_SetNextPageId::ID &&
        ViewMsg_SetNextPageId::Read(message, &params)) {
      order_->Saw(std::get<0>(params), message.routing_id());
    }
    ChildThread_IE::ReceiveControlMessage(message);
  }

 private:
  BrowserOrder* const order_;
};

void PrintFigures(const std::string& label, const ProcessFigures& figures) {
  std::printf("%-12s %8lld %14lld %12lld\n", label.c_str(), static_cast<long long>(figures.handles),
              static_cast<long long>(figures.private_bytes),
              static_cast<long long>(figures.heap_bytes));
}

// One host thread: per phase its asynchronous messages, with a synchronous request after every
// kSyncEvery of them. Asynchronous messages and requests share the thread's sequence.
void SendPhases(ChildThread_IE* host, int sender, PhaseGate* gate, Faults* faults,
                std::atomic<int>* phases_sent) {
  std::int32_t sequence = 0;
  for (int phase = 0; phase < kPhases; ++phase) {
    if (!gate->WaitFor(phase)) return;
    for (int i = 0; i < kAsyncPerThreadPhase; ++i) {
      if (gate->aborted()) return;
      if (!host->Send(std::make_unique<ViewHostMsg_UpdateState>(sender + 1, sequence++,
                                                                std::string("state")))) {
        faults->Add("the channel refused an asynchronous message");
      }
      if ((i + 1) % kSyncEvery != 0) continue;
      const GURL url(CookieUrl(sender, sequence));
      std::string cookies;
      if (!host->Send(std::make_unique<ViewHostMsg_GetCookies>(url, url, false, cookies))) {
        if (!gate->aborted()) faults->Add("a synchronous request failed");
      } else if (cookies != CookieValue(sender, sequence)) {
        faults->Add("sender " + std::to_string(sender) + " got the reply \"" + cookies +
                    "\" for its request " + std::to_string(sequence));
      }
      ++sequence;
    }
    phases_sent->fetch_add(1);
  }
  HoldUntilMeasured(gate);
}

TEST(HostLoadTest, NothingLostNothingReorderedNoGrowth) {
  XWnd::RegisterContainerClass();
  process_globals::SetNextPageId(1);
  base::MessageLoop main_loop(base::MessageLoop::Kind::kUi);
  const std::string channel = "load." + std::to_string(::GetCurrentProcessId());
  std::unique_ptr<PipeEnd> browser_end = PipeEnd::CreateServer(channel);
  ASSERT_NE(browser_end, nullptr);

  Faults faults;
  BrowserOrder order(&faults);
  auto process = std::make_unique<ChildProcess_IE>();
  process->set_main_thread(std::make_unique<ObservedChildThread>(channel, &order));
  ChildThread_IE* const host = process->main_thread();
  ASSERT_TRUE(browser_end->WaitForClient());
  // The host's hello first, then the browser's.
  char hello[IPC::Message::kHeaderSize + 4];
  ASSERT_TRUE(browser_end->ReadExactly(hello, sizeof(hello)));
  IPC::Message browser_hello(IPC::MSG_ROUTING_NONE, IPC::Channel::kHelloMessageType);
  browser_hello.WriteInt(static_cast<int>(::GetCurrentProcessId()));
  ASSERT_TRUE(
      browser_end->Write(static_cast<const char*>(browser_hello.data()), browser_hello.size()));

  std::vector<std::unique_ptr<RouteRecorder>> routes;
  for (int route = 1; route <= kRoutes; ++route) {
    routes.push_back(std::make_unique<RouteRecorder>(&order, &faults));
    host->RegisterRoute(route, routes.back().get());
  }

  PhaseGate gate;
  Browser browser(browser_end.get(), &gate, &faults);
  browser.Start();
  std::atomic<int> phases_sent{0};
  std::vector<std::thread> senders;
  for (int sender = 0; sender < kSenderThreads; ++sender) {
    senders.emplace_back(SendPhases, host, sender, &gate, &faults, &phases_sent);
  }

  const ProcessFigures before = MeasureProcess();
  std::printf("%-12s %8s %14s %12s\n", "after phase", "handles", "private bytes", "heap bytes");
  PrintFigures("start", before);
  ProcessFigures first;
  ProcessFigures last;
  bool completed = true;
  const ULONGLONG started = ::GetTickCount64();
  for (int phase = 0; phase < kPhases && completed; ++phase) {
    gate.Open(phase);
    const int done_phases = phase + 1;
    completed = test_support::RunLoopUntil(
        [&] {
          return phases_sent.load() == done_phases * kSenderThreads &&
                 browser.phases_written() == done_phases &&
                 browser.async_received() == done_phases * kAsyncPerThreadPhase * kSenderThreads &&
                 browser.sync_answered() == done_phases * kSyncPerThreadPhase * kSenderThreads &&
                 order.handled() == done_phases * kPeerPerPhase;
        },
        kPhaseTimeoutMs);
    const ProcessFigures now = MeasureProcess();
    PrintFigures(std::to_string(done_phases), now);
    if (phase == 0) first = now;
    last = now;
    if (!completed) {
      ADD_FAILURE() << "phase " << done_phases << " did not complete: sent phases "
                    << phases_sent.load() << ", browser got " << browser.async_received()
                    << " asynchronous messages and answered " << browser.sync_answered()
                    << " requests, the main thread handled " << order.handled();
    }
  }
  const double seconds = static_cast<double>(::GetTickCount64() - started) / 1000.0;
  gate.Open(kPhases);  // the threads may end

  if (!completed) {
    // Let every thread out: the gate for the senders and the writer, the broken pipe for the
    // reader and any write under way, the shutdown event for requests waiting for replies.
    gate.Abort();
    browser_end->Disconnect();
  }
  for (std::thread& sender : senders) sender.join();
  browser.Join();
  process.reset();

  std::printf(
      "host -> browser: %d asynchronous messages and %d synchronous requests from %d threads\n"
      "browser -> host: %d messages (%d control, %d routed to %d views)\n"
      "%.1f s; after the first and the last phase: handles %lld -> %lld, private bytes %lld -> "
      "%lld, heap bytes %lld -> %lld\n",
      browser.async_received(), browser.sync_answered(), kSenderThreads, order.handled(),
      kPeerMessages / kControlEvery, kPeerMessages - kPeerMessages / kControlEvery, kRoutes,
      seconds, static_cast<long long>(first.handles), static_cast<long long>(last.handles),
      static_cast<long long>(first.private_bytes), static_cast<long long>(last.private_bytes),
      static_cast<long long>(first.heap_bytes), static_cast<long long>(last.heap_bytes));
  EXPECT_EQ(faults.count(), 0) << faults.Describe();
  ASSERT_TRUE(completed);
  EXPECT_EQ(browser.async_received(), kHostMessages);
  EXPECT_EQ(browser.sync_answered(), kHostMessages / kSyncEvery);
  EXPECT_EQ(order.handled(), kPeerMessages);
  // The control messages took effect too: the last one set the next page id.
  EXPECT_EQ(process_globals::NextPageId(), kPeerMessages - kControlEvery);
  EXPECT_GT(first.handles, 0) << "no handle count";
  EXPECT_GT(first.private_bytes, 0) << "no private bytes";
  EXPECT_GT(first.heap_bytes, 0) << "no heap figure";
  EXPECT_LE(last.handles - first.handles, kHandleTolerance);
  EXPECT_LE(last.private_bytes - first.private_bytes, kPrivateBytesTolerance);
  EXPECT_LE(last.heap_bytes - first.heap_bytes, kHeapBytesTolerance);
}

}  // namespace
