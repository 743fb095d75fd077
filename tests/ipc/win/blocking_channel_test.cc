// IPC::BlockingChannel with real threads: the channel's listener on this test's thread (a UI
// loop), its IO thread, sending threads, and the browser's raw end of the pipe driven from a thread
// of its own, so that a test chooses what the browser answers and when.
#include "ipc/win/blocking_channel.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/win/critical_section.h"
#include "base/win/message_loop.h"
#include "base/win/thread.h"
#include "base/win/waitable_event.h"
#include "ipc/ipc_message_with_reply.h"
#include "ipc/ipc_sync_message.h"
#include "ipc/win/message_filter.h"
#include "ipc/win/received_sync_queue.h"
#include "tests/support/browser_peer.h"
#include "tests/support/run_loop.h"

namespace IPC {
namespace {

using test_support::BrowserPeer;

constexpr DWORD kTimeoutMs = 10000;

// Requests of this test only: the browser answers (a, b) with (a * 10, b * 10) unless a test says
// otherwise.
using TestMsg_Echo = MessageWithReply<0x2FFF0, "TestMsg_Echo", Routing::kControl,
                                      std::tuple<std::int32_t, std::int32_t>,
                                      std::tuple<std::int32_t, std::int32_t>>;
using TestMsg_IntAndText = MessageWithReply<0x2FFF1, "TestMsg_IntAndText", Routing::kControl,
                                            std::tuple<>, std::tuple<std::int32_t, std::string>>;

// The browser's reply to request with the given values.
std::unique_ptr<Message> EchoReply(const Message& request, std::int32_t a, std::int32_t b) {
  std::unique_ptr<Message> reply = SyncMessage::GenerateReply(request);
  TestMsg_Echo::WriteReplyParams(reply.get(), a, b);
  return reply;
}

std::unique_ptr<Message> DoubledEchoReply(const Message& request) {
  TestMsg_Echo::SendParam values;
  if (!TestMsg_Echo::ReadSendParam(request, &values)) return nullptr;
  return EchoReply(request, std::get<0>(values) * 10, std::get<1>(values) * 10);
}

// What reached the listener, in order, and on which thread.
class RecordingListener : public Channel::Listener {
 public:
  struct Call {
    std::string what;  // "message", "connected", "error"
    std::int32_t routing_id = 0;
    std::uint32_t type = 0;
    DWORD thread = 0;
    bool during_send = false;  // the listener's thread was inside Send
  };

  void ReceiveMessage(const Message& message) override {
    Add({"message", message.routing_id(), message.type()});
  }
  void ChannelConnected(std::int32_t) override { Add({"connected"}); }
  void ChannelError() override { Add({"error"}); }

  std::vector<Call> calls() {
    std::lock_guard guard(lock_);
    return calls_;
  }
  std::size_t count(const std::string& what) {
    std::lock_guard guard(lock_);
    return static_cast<std::size_t>(std::count_if(
        calls_.begin(), calls_.end(), [&](const Call& call) { return call.what == what; }));
  }
  void Clear() {
    std::lock_guard guard(lock_);
    calls_.clear();
  }
  // Signalled at every call (auto reset), for a thread that waits for the listener.
  base::WaitableEvent called{/*manual_reset=*/false, /*initially_signaled=*/false};
  std::atomic<bool> sending{false};

 private:
  void Add(Call call) {
    call.thread = ::GetCurrentThreadId();
    call.during_send = sending.load();
    {
      std::lock_guard guard(lock_);
      calls_.push_back(std::move(call));
    }
    called.Signal();
  }

  base::CriticalSection lock_;
  std::vector<Call> calls_;
};

bool RunUntil(const std::function<bool()>& done) { return test_support::RunLoopUntil(done); }

class BlockingChannelTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(io_.Start(base::MessageLoop::Kind::kIo)); }

  // A channel on a fresh pipe, the hellos exchanged.
  void Open() {
    shutdown_.Reset();
    listener_.Clear();
    channel_.reset();
    peer_ = BrowserPeer::CreatePipe();
    ASSERT_NE(peer_, nullptr);
    channel_ =
        std::make_unique<BlockingChannel>(peer_->channel_id(), Channel::Mode::kClient, &listener_,
                                          io_.message_loop(), shutdown_.handle());
    ASSERT_TRUE(peer_->WaitForConnection());
    ASSERT_TRUE(peer_->ReceiveRaw().has_value());  // the hello
    ASSERT_TRUE(peer_->SendHello());
  }

  // Sends on this (the listener's) thread, marking the listener calls made meanwhile.
  bool SendHere(std::unique_ptr<Message> message) {
    listener_.sending = true;
    const bool result = channel_->Send(std::move(message));
    listener_.sending = false;
    return result;
  }

  // The browser on a thread of its own: receives the next message and lets act answer it.
  std::thread Browser(std::function<void(BrowserPeer&, const Message&)> act) {
    return std::thread([this, act = std::move(act)] {
      const std::unique_ptr<Message> request = peer_->Receive();
      if (request) act(*peer_, *request);
    });
  }

  base::MessageLoop loop_{base::MessageLoop::Kind::kUi};
  base::Thread io_{"test_io"};
  base::WaitableEvent shutdown_{/*manual_reset=*/true, /*initially_signaled=*/false};
  RecordingListener listener_;
  std::unique_ptr<BrowserPeer> peer_;
  std::unique_ptr<BlockingChannel> channel_;
};

TEST_F(BlockingChannelTest, TheReplyIsReadIntoTheSendersVariables) {
  Open();
  std::uint32_t flags = 0;
  int request_id = -1;
  std::thread browser = Browser([&](BrowserPeer& peer, const Message& request) {
    flags = request.flags();
    static_cast<void>(SyncMessage::ReadMessageId(request, &request_id));
    ASSERT_TRUE(peer.Send(*DoubledEchoReply(request)));
  });
  std::int32_t a = 0;
  std::int32_t b = 0;
  auto request = std::make_unique<TestMsg_Echo>(3, 4, a, b);
  const int id = request->id();
  EXPECT_TRUE(SendHere(std::move(request)));
  browser.join();
  EXPECT_EQ(flags, 0x26u);
  EXPECT_EQ(request_id, id);
  EXPECT_EQ(a, 30);
  EXPECT_EQ(b, 40);
}

// Every way a synchronous send fails, with what it leaves in the reply variables.
TEST_F(BlockingChannelTest, FailedSendsAndTheirReplyVariables) {
  struct Case {
    const char* name;
    bool shutdown_before;  // the shutdown event is signalled before Send
    // What the browser does with the request (not called when nothing arrives).
    std::function<void(BrowserPeer&, const Message&, base::WaitableEvent& shutdown)> browser;
    std::int32_t number_after;
    std::string text_after;
    bool request_written;
    bool channel_error;  // the listener hears of a channel error
  };
  const Case cases[] = {
      {"shutdown already signalled", true, nullptr, -1, "unchanged", false, false},
      {"reply with the reply-error bit", false,
       [](BrowserPeer& peer, const Message& request, base::WaitableEvent&) {
         std::unique_ptr<Message> reply = SyncMessage::GenerateReply(request);
         TestMsg_IntAndText::WriteReplyParams(reply.get(), 5, "five");  // values are not read
         reply->set_reply_error();
         ASSERT_TRUE(peer.Send(*reply));
       },
       -1, "unchanged", true, false},
      {"a reply value that does not read", false,
       [](BrowserPeer& peer, const Message& request, base::WaitableEvent&) {
         std::unique_ptr<Message> reply = SyncMessage::GenerateReply(request);
         reply->WriteInt(5);  // the string is missing
         ASSERT_TRUE(peer.Send(*reply));
       },
       5, "unchanged", true, false},
      {"the browser closes the pipe while the sender waits", false,
       [](BrowserPeer& peer, const Message&, base::WaitableEvent&) { peer.ClosePipe(); }, -1,
       "unchanged", true, true},
      {"shutdown while the sender waits", false,
       [](BrowserPeer&, const Message&, base::WaitableEvent& shutdown) { shutdown.Signal(); }, -1,
       "unchanged", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    if (c.shutdown_before) shutdown_.Signal();
    bool written = false;
    std::thread browser;
    if (c.request_written) {
      browser = Browser([&](BrowserPeer& peer, const Message& request) {
        written = request.type() == TestMsg_IntAndText::ID;
        c.browser(peer, request, shutdown_);
      });
    }
    std::int32_t number = -1;
    std::string text = "unchanged";
    EXPECT_FALSE(SendHere(std::make_unique<TestMsg_IntAndText>(number, text)));
    if (browser.joinable()) browser.join();
    EXPECT_EQ(number, c.number_after);
    EXPECT_EQ(text, c.text_after);
    if (c.request_written) {
      EXPECT_TRUE(written);
    } else {
      EXPECT_FALSE(peer_->ReceiveRaw(300).has_value()) << "the request was deleted unsent";
    }
    if (c.channel_error) {
      EXPECT_TRUE(RunUntil([&] { return listener_.count("error") == 1; }));
    }
  }
}

TEST_F(BlockingChannelTest, ADetachedChannelFailsAtOnce) {
  Open();
  channel_->DetachFromIoLoop();
  std::int32_t a = -1;
  std::int32_t b = -1;
  EXPECT_FALSE(SendHere(std::make_unique<TestMsg_Echo>(1, 2, a, b)));
  EXPECT_FALSE(channel_->Send(std::make_unique<Message>(MSG_ROUTING_CONTROL, 0x20010)));
  EXPECT_EQ(a, -1);
  EXPECT_FALSE(peer_->ReceiveRaw(300).has_value());
}

TEST_F(BlockingChannelTest, WithoutAPipeASynchronousSendFailsInsteadOfWaiting) {
  channel_ = std::make_unique<BlockingChannel>(BrowserPeer::NewChannelId(), Channel::Mode::kClient,
                                               &listener_, io_.message_loop(), shutdown_.handle());
  std::int32_t a = -1;
  std::int32_t b = -1;
  EXPECT_FALSE(SendHere(std::make_unique<TestMsg_Echo>(1, 2, a, b)));
  EXPECT_EQ(a, -1);
  EXPECT_TRUE(RunUntil([&] { return listener_.count("error") >= 1; }));
}

TEST_F(BlockingChannelTest, EverySendAfterAChannelErrorFailsAndIsReportedAgain) {
  Open();
  peer_->ClosePipe();
  ASSERT_TRUE(RunUntil([&] { return listener_.count("error") == 1; }));
  std::int32_t a = -1;
  std::int32_t b = -1;
  EXPECT_FALSE(SendHere(std::make_unique<TestMsg_Echo>(1, 2, a, b)));
  EXPECT_TRUE(RunUntil([&] { return listener_.count("error") == 2; }));
  EXPECT_EQ(a, -1);
}

TEST_F(BlockingChannelTest, StrayAndRepeatedRepliesAreDropped) {
  Open();
  std::thread browser = Browser([&](BrowserPeer& peer, const Message& request) {
    Message stray(MSG_ROUTING_CONTROL, TestMsg_Echo::ID);
    stray.set_reply();
    stray.WriteInt(0x7FFFFFF0);  // answers no send of this process
    stray.WriteInt(1);
    stray.WriteInt(1);
    ASSERT_TRUE(peer.Send(stray));
    ASSERT_TRUE(peer.Send(*DoubledEchoReply(request)));
    ASSERT_TRUE(peer.Send(*EchoReply(request, 7, 7)));  // the same id again
  });
  std::int32_t a = 0;
  std::int32_t b = 0;
  EXPECT_TRUE(SendHere(std::make_unique<TestMsg_Echo>(1, 2, a, b)));
  browser.join();
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 20);
  // A marker message shows that everything before it was handled: no reply reached the listener,
  // and none waits for a send.
  Message marker(5, 0x10007);
  ASSERT_TRUE(peer_->Send(marker));
  ASSERT_TRUE(RunUntil([&] { return listener_.count("message") == 1; }));
  EXPECT_EQ(listener_.calls().back().routing_id, 5);
  EXPECT_EQ(ReceivedSyncQueue::ForCurrentThread()->parked_reply_count(), 0u);
}

// A synchronous request of the peer marked unblock, arriving while the listener's thread waits in
// a synchronous send of its own, is handled on that thread before the send returns (else both
// sides would wait for good); other messages wait for the loop.
TEST_F(BlockingChannelTest, TheBlockedListenerThreadHandlesUnblockMessages) {
  Open();
  bool listener_ran_before_reply = false;
  std::thread browser = Browser([&](BrowserPeer& peer, const Message& request) {
    Message plain(6, 0x10018);
    plain.WriteBool(true);
    Message unblock(5, 0x10007);
    unblock.set_sync();
    unblock.set_unblock(true);
    ASSERT_TRUE(peer.Send(plain));
    ASSERT_TRUE(peer.Send(unblock));
    // The reply follows only once the listener has had the unblock message.
    listener_ran_before_reply = listener_.called.TimedWait(kTimeoutMs);
    ASSERT_TRUE(peer.Send(*DoubledEchoReply(request)));
  });
  std::int32_t a = 0;
  std::int32_t b = 0;
  EXPECT_TRUE(SendHere(std::make_unique<TestMsg_Echo>(1, 2, a, b)));
  browser.join();
  EXPECT_TRUE(listener_ran_before_reply);
  EXPECT_EQ(a, 10);
  ASSERT_TRUE(RunUntil([&] { return listener_.count("message") == 2; }));
  const std::vector<RecordingListener::Call> calls = listener_.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].what, "connected");  // once, before the first message
  EXPECT_EQ(calls[1].routing_id, 5);
  EXPECT_TRUE(calls[1].during_send);
  EXPECT_EQ(calls[2].routing_id, 6);
  EXPECT_FALSE(calls[2].during_send);
  for (const auto& call : calls) EXPECT_EQ(call.thread, ::GetCurrentThreadId());
}

// A thread other than the listener's never runs listener code, even while it waits in a send.
TEST_F(BlockingChannelTest, OtherSendingThreadsLeaveUnblockMessagesToTheListenerThread) {
  Open();
  std::thread browser = Browser([&](BrowserPeer& peer, const Message& request) {
    Message unblock(5, 0x10007);
    unblock.set_sync();
    unblock.set_unblock(true);
    ASSERT_TRUE(peer.Send(unblock));
    ASSERT_TRUE(listener_.called.TimedWait(kTimeoutMs));
    ASSERT_TRUE(peer.Send(*DoubledEchoReply(request)));
  });
  std::atomic<bool> sent{false};
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::thread sender([&] { sent = channel_->Send(std::make_unique<TestMsg_Echo>(1, 2, a, b)); });
  EXPECT_TRUE(RunUntil([&] { return listener_.count("message") == 1; }));
  sender.join();
  browser.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(a, 10);
  for (const auto& call : listener_.calls()) EXPECT_EQ(call.thread, ::GetCurrentThreadId());
}

// The peer may set the unblock bit on any message. One that is no request it waits on (here a
// view's close) keeps its place in the queue: it never runs inside the listener thread's send.
TEST_F(BlockingChannelTest, AnUnblockBitOnAMessageThePeerDoesNotWaitOnChangesNothing) {
  Open();
  bool listener_ran_before_reply = true;
  std::thread browser = Browser([&](BrowserPeer& peer, const Message& request) {
    Message close(5, 0x10007);  // ViewMsg_CloseView
    close.set_unblock(true);
    ASSERT_TRUE(peer.Send(close));
    // The time the listener would have to take it inside the send, if it did.
    listener_ran_before_reply = listener_.called.TimedWait(1000);
    ASSERT_TRUE(peer.Send(*DoubledEchoReply(request)));
  });
  std::int32_t a = 0;
  std::int32_t b = 0;
  EXPECT_TRUE(SendHere(std::make_unique<TestMsg_Echo>(1, 2, a, b)));
  browser.join();
  EXPECT_FALSE(listener_ran_before_reply);
  ASSERT_TRUE(RunUntil([&] { return listener_.count("message") == 1; }));
  const std::vector<RecordingListener::Call> calls = listener_.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].routing_id, 5);
  EXPECT_FALSE(calls[1].during_send);
}

LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_APP) {
    ++*reinterpret_cast<int*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

TEST_F(BlockingChannelTest, ASendOnTheListenerThreadHandlesNoWindowMessage) {
  Open();
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = &CountingWindowProc;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"BlockingChannelTestWindow";
  ::RegisterClassW(&window_class);
  const HWND window = ::CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0,
                                        HWND_MESSAGE, nullptr, window_class.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  int handled = 0;
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&handled));
  int handled_while_blocked = -1;
  std::thread browser = Browser([&](BrowserPeer& peer, const Message& request) {
    ::PostMessageW(window, WM_APP, 0, 0);
    ::Sleep(200);  // time the sender would have to handle it, if it did
    handled_while_blocked = handled;
    ASSERT_TRUE(peer.Send(*DoubledEchoReply(request)));
  });
  std::int32_t a = 0;
  std::int32_t b = 0;
  EXPECT_TRUE(SendHere(std::make_unique<TestMsg_Echo>(1, 2, a, b)));
  browser.join();
  EXPECT_EQ(handled_while_blocked, 0);
  EXPECT_TRUE(RunUntil([&] { return handled == 1; }));
  ::DestroyWindow(window);
}

TEST_F(BlockingChannelTest, TheShutdownEventReleasesEveryBlockedSender) {
  Open();
  constexpr int kSenders = 3;
  std::atomic<int> requests_seen{0};
  std::thread browser([&] {
    for (int i = 0; i < kSenders; ++i) {
      if (peer_->Receive()) ++requests_seen;
    }
    shutdown_.Signal();  // no reply at all
  });
  std::vector<std::thread> senders;
  std::atomic<int> failed{0};
  for (int i = 0; i < kSenders; ++i) {
    senders.emplace_back([&] {
      std::int32_t a = -1;
      std::int32_t b = -1;
      if (!channel_->Send(std::make_unique<TestMsg_Echo>(1, 2, a, b)) && a == -1) ++failed;
    });
  }
  for (std::thread& sender : senders) sender.join();
  browser.join();
  EXPECT_EQ(requests_seen, kSenders);
  EXPECT_EQ(failed, kSenders);
}

// Replies are matched to the newest send only. With two senders whose replies arrive oldest first,
// the older reply waits until the newer send is done, then completes its own sender.
TEST_F(BlockingChannelTest, TwoSendersWithRepliesOldestFirst) {
  Open();
  std::atomic<int> finished{0};
  struct Sender {
    std::thread thread;
    std::int32_t a = 0;
    std::int32_t b = 0;
    bool result = false;
  };
  Sender older;
  Sender newer;
  auto start = [&](Sender& sender, std::int32_t value) {
    sender.thread = std::thread([&sender, &finished, this, value] {
      sender.result =
          channel_->Send(std::make_unique<TestMsg_Echo>(value, value, sender.a, sender.b));
      ++finished;
    });
  };
  // One after the other, so that the older send is the lower one on the stack.
  start(older, 1);
  const std::unique_ptr<Message> older_request = peer_->Receive();
  ASSERT_NE(older_request, nullptr);
  start(newer, 2);
  const std::unique_ptr<Message> newer_request = peer_->Receive();
  ASSERT_NE(newer_request, nullptr);

  ASSERT_TRUE(peer_->Send(*EchoReply(*older_request, 100, 101)));
  ReceivedSyncQueue* const queue = ReceivedSyncQueue::ForCurrentThread();
  ASSERT_NE(queue, nullptr);
  EXPECT_TRUE(RunUntil([&] { return queue->parked_reply_count() == 1; }))
      << "the older reply waits";
  EXPECT_EQ(finished, 0);

  ASSERT_TRUE(peer_->Send(*EchoReply(*newer_request, 200, 201)));
  older.thread.join();
  newer.thread.join();
  EXPECT_TRUE(older.result);
  EXPECT_TRUE(newer.result);
  // (Which thread then counts itself finished first is up to the scheduler: the order that
  // matters, the older reply parked until the newer send is done, is checked above.)
  EXPECT_EQ(newer.a, 200);
  EXPECT_EQ(newer.b, 201);
  EXPECT_EQ(older.a, 100);
  EXPECT_EQ(older.b, 101);
  EXPECT_EQ(queue->parked_reply_count(), 0u);
}

// Many threads send synchronously at once while the browser answers each round of requests in a
// random order; every reply must reach its own sender, whatever was parked on the way.
TEST_F(BlockingChannelTest, StressEveryReplyReachesItsOwnSender) {
  constexpr int kThreads = 8;
  constexpr int kSendsPerThread = 250;
  Open();
  ReceivedSyncQueue* const queue = ReceivedSyncQueue::ForCurrentThread();
  ASSERT_NE(queue, nullptr);

  std::atomic<std::size_t> most_parked{0};
  std::atomic<int> browser_errors{0};
  std::thread browser([&] {
    // Requests are collected until every thread has one here, or none came for a while (some
    // senders wait for replies already sent, parked behind a newer send), then answered all at
    // once in a random order: replies are parked as often as the order allows.
    std::mt19937 random(12345);
    std::vector<std::unique_ptr<Message>> held;
    int answered = 0;
    while (answered < kThreads * kSendsPerThread) {
      std::unique_ptr<Message> request = peer_->Receive(held.empty() ? kTimeoutMs : 20);
      if (request) {
        held.push_back(std::move(request));
        if (static_cast<int>(held.size()) < kThreads) continue;
      } else if (held.empty()) {
        ++browser_errors;  // nothing for a long time: the senders are stuck
        return;
      }
      std::shuffle(held.begin(), held.end(), random);
      for (const std::unique_ptr<Message>& request : held) {
        TestMsg_Echo::SendParam values;
        if (!TestMsg_Echo::ReadSendParam(*request, &values)) ++browser_errors;
        const auto [thread, sequence] = values;
        // The reply names its sender's thread and sequence number in another form.
        if (!peer_->Send(*EchoReply(*request, thread * 1000000 + sequence, -sequence))) {
          ++browser_errors;
        }
        ++answered;
      }
      held.clear();
      most_parked = std::max(most_parked.load(), queue->parked_reply_count());
    }
  });

  std::atomic<int> delivered{0};
  std::atomic<int> failed{0};
  std::atomic<int> misdelivered{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int sequence = 0; sequence < kSendsPerThread; ++sequence) {
        std::int32_t a = 0;
        std::int32_t b = 0;
        if (!channel_->Send(std::make_unique<TestMsg_Echo>(t, sequence, a, b))) {
          ++failed;
        } else if (a != t * 1000000 + sequence || b != -sequence) {
          ++misdelivered;
        } else {
          ++delivered;
        }
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  browser.join();
  EXPECT_EQ(browser_errors, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(misdelivered, 0);
  EXPECT_EQ(delivered, kThreads * kSendsPerThread);
  EXPECT_TRUE(RunUntil([&] { return queue->parked_reply_count() == 0; }));
  std::printf(
      "[ STRESS   ] %d threads x %d synchronous sends: %d delivered to their own sender, "
      "%d failed, %d misdelivered; at most %zu replies seen parked at once\n",
      kThreads, kSendsPerThread, delivered.load(), failed.load(), misdelivered.load(),
      most_parked.load());
}

// A filter sees what arrives before the listener and may take it.
class TakingFilter : public MessageFilter {
 public:
  explicit TakingFilter(std::uint32_t taken_type) : taken_type_(taken_type) {}
  void FilterAdded() override { ++added; }
  void FilterRemoved() override { ++removed; }
  void ChannelConnected(std::int32_t) override { ++connected; }
  void ChannelError() override { ++errors; }
  bool ReceiveMessage(const Message& message) override {
    ++seen;
    return message.type() == taken_type_;
  }

  std::atomic<int> added{0};
  std::atomic<int> removed{0};
  std::atomic<int> connected{0};
  std::atomic<int> errors{0};
  std::atomic<int> seen{0};

 private:
  const std::uint32_t taken_type_;
};

// The peer's hello may be read before a filter added just after the channel's creation is in
// place: a filter added once the channel is connected hears of the connection all the same.
TEST_F(BlockingChannelTest, AFilterAddedAfterTheHelloHearsOfTheConnection) {
  Open();
  ASSERT_TRUE(RunUntil([&] { return listener_.count("connected") == 1; }));
  auto filter = base::MakeRefCounted<TakingFilter>(0x10007);
  channel_->AddFilter(filter);
  ASSERT_TRUE(RunUntil([&] { return filter->added == 1; }));
  EXPECT_EQ(filter->connected, 1);
}

TEST_F(BlockingChannelTest, FiltersSeeMessagesFirstAndMayTakeThem) {
  auto filter = base::MakeRefCounted<TakingFilter>(0x10007);
  peer_ = BrowserPeer::CreatePipe();
  ASSERT_NE(peer_, nullptr);
  channel_ = std::make_unique<BlockingChannel>(peer_->channel_id(), Channel::Mode::kClient,
                                               &listener_, io_.message_loop(), shutdown_.handle());
  channel_->AddFilter(filter);
  ASSERT_TRUE(peer_->WaitForConnection());
  ASSERT_TRUE(peer_->ReceiveRaw().has_value());
  ASSERT_TRUE(peer_->SendHello());
  ASSERT_TRUE(peer_->Send(Message(5, 0x10007)));  // taken
  ASSERT_TRUE(peer_->Send(Message(5, 0x10008)));  // passed on
  ASSERT_TRUE(RunUntil([&] { return listener_.count("message") == 1; }));
  EXPECT_EQ(listener_.calls().back().type, 0x10008u);
  EXPECT_EQ(filter->seen, 2);
  EXPECT_EQ(filter->added, 1);
  EXPECT_EQ(filter->connected, 1);

  channel_->RemoveFilter(filter);
  ASSERT_TRUE(peer_->Send(Message(5, 0x10007)));  // no filter any more
  ASSERT_TRUE(RunUntil([&] { return listener_.count("message") == 2; }));
  EXPECT_EQ(filter->removed, 1);
  EXPECT_EQ(filter->seen, 2);
  EXPECT_EQ(filter->errors, 0);
}

}  // namespace
}  // namespace IPC
