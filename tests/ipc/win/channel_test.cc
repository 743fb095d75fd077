// IPC::Channel in one process: the channel under test on an IO thread, the other end of its pipe
// either raw (so the test controls every byte and how the bytes are split) or another channel.
#include "ipc/win/ipc_channel_win.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/logging.h"
#include "base/win/critical_section.h"
#include "base/win/io_pump.h"
#include "base/win/scoped_handle.h"
#include "base/win/scoped_local_memory.h"
#include "base/win/thread.h"
#include "base/win/waitable_event.h"
#include "base/win/wide.h"

namespace IPC {
namespace {

// Upper bound for each wait on the pipe or the listener. A test that hangs fails after this time
// instead of blocking the run.
constexpr DWORD kTimeoutMs = 10000;

// --- Log records, captured -------------------------------------------------------------------

base::CriticalSection g_log_lock;
// Non-null only between SetUp and TearDown. It is read and written under g_log_lock because
// records may come from the IO thread while the test thread takes them.
std::vector<std::string>* g_log = nullptr;

// The log backend installed by the fixture. Records that come outside a test's lifetime, when
// g_log is null, are dropped. Each kept record is stored as "SEVERITY: message" so tests can
// compare whole lines.
void CaptureRecord(base::LogSeverity severity, std::string_view, int,
                   std::string_view message) noexcept {
  std::lock_guard guard(g_log_lock);
  if (g_log)
    g_log->push_back(std::string(base::LogSeverityName(severity)) + ": " + std::string(message));
}

std::vector<std::string> TakeLog() {
  std::lock_guard guard(g_log_lock);
  // Moving leaves the vector valid but in an unspecified state, so the clear below makes it surely
  // empty for the records that follow. It expects g_log to be set, which holds only inside a test.
  std::vector<std::string> records = std::move(*g_log);
  g_log->clear();
  return records;
}

// --- What a listener saw, in order -------------------------------------------------------------

class RecordingListener : public Channel::Listener {
 public:
  // The payload is copied as text, so a message appears as "message <type in decimal> <payload
  // bytes>". For example, type 0x10001 with "abc" becomes "message 65537 abc".
  void ReceiveMessage(const Message& message) override {
    Add("message " + std::to_string(message.type()) + " " +
            std::string(message.payload(), message.payload_size()),
        &message);
  }
  void ChannelConnected(std::int32_t peer_pid) override {
    Add("connected " + std::to_string(peer_pid), nullptr);
  }
  void ChannelError() override { Add("error", nullptr); }

  // Waits until at least count events were seen.
  bool WaitFor(std::size_t count, DWORD timeout_ms = kTimeoutMs) {
    // Polls rather than trusting one signal. Each wait lasts at most 20 ms, so the count and the
    // deadline are checked again even if a Signal came before the wait started.
    const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
    for (;;) {
      {
        std::lock_guard guard(lock_);
        if (events_.size() >= count) return true;
      }
      if (::GetTickCount64() >= deadline) return false;
      static_cast<void>(changed_.TimedWait(20));
    }
  }
  void Clear() {
    std::lock_guard guard(lock_);
    events_.clear();
    completions_.clear();
  }
  std::vector<std::string> events() {
    std::lock_guard guard(lock_);
    return events_;
  }
  // The number of the completion (counted by the test's IO observer) each message arrived in.
  std::vector<int> completions() {
    std::lock_guard guard(lock_);
    return completions_;
  }
  // Written only by CompletionCounter on the IO thread. It is read in Add, which runs from channel
  // callbacks on that same thread, so it needs no lock.
  int completion_counter = 0;  // IO thread

 private:
  void Add(std::string event, const Message* message) {
    std::lock_guard guard(lock_);
    events_.push_back(std::move(event));
    // Only messages record a completion number. So completions() lines up index by index with the
    // message events, not with connected or error events.
    if (message) completions_.push_back(completion_counter);
    changed_.Signal();
  }

  base::CriticalSection lock_;
  std::vector<std::string> events_;
  std::vector<int> completions_;
  base::WaitableEvent changed_{false, false};
};

class CompletionCounter : public base::IoPump::Observer {
 public:
  explicit CompletionCounter(int* counter) : counter_(counter) {}
  // Runs before each IO event the pump handles. A message dispatched during that event therefore
  // gets the new count, and messages that share a count came from one completion.
  void WillProcessIoEvent() override { ++*counter_; }
  void DidProcessIoEvent() override {}

 private:
  int* counter_;
};

// --- The raw end of a pipe ------------------------------------------------------------------

class RawEnd {
 public:
  explicit RawEnd(base::win::ScopedFileHandle pipe) : pipe_(std::move(pipe)) {}

  // Each operation is overlapped on the shared event. GetOverlappedResult with TRUE blocks until
  // the whole write finishes, so this returns only after the peer has taken the bytes or the pipe
  // failed.
  bool Write(std::string_view bytes) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event_.handle();
    // Reset before starting, so a signal left over from the previous operation is not taken for
    // this one.
    event_.Reset();
    DWORD written = 0;
    if (!::WriteFile(pipe_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), nullptr,
                     &overlapped) &&
        ::GetLastError() != ERROR_IO_PENDING) {
      return false;
    }
    // A short write counts as failure, so callers can treat true as "all bytes are in the pipe".
    return ::GetOverlappedResult(pipe_.Get(), &overlapped, &written, TRUE) &&
           written == bytes.size();
  }

  // Reads exactly count bytes (or fewer when the pipe breaks).
  std::string Read(std::size_t count) {
    std::string bytes;
    // A message-less byte pipe may return fewer bytes than asked, so reads repeat until count
    // bytes are gathered.
    while (bytes.size() < count) {
      std::string chunk(count - bytes.size(), '\0');
      OVERLAPPED overlapped = {};
      overlapped.hEvent = event_.handle();
      event_.Reset();
      DWORD read = 0;
      if (!::ReadFile(pipe_.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), nullptr,
                      &overlapped) &&
          ::GetLastError() != ERROR_IO_PENDING) {
        break;
      }
      // On timeout the read is cancelled. The code then waits for it to finish, because overlapped
      // and chunk live on this stack frame and the kernel must stop writing into them before the
      // loop leaves.
      if (::WaitForSingleObject(event_.handle(), kTimeoutMs) != WAIT_OBJECT_0) {
        ::CancelIo(pipe_.Get());
        ::GetOverlappedResult(pipe_.Get(), &overlapped, &read, TRUE);
        break;
      }
      // Zero bytes or a failed result means the pipe broke, so the caller gets the shorter string.
      if (!::GetOverlappedResult(pipe_.Get(), &overlapped, &read, FALSE) || read == 0) break;
      bytes.append(chunk.data(), read);
    }
    return bytes;
  }

  void Close() { pipe_.Reset(); }
  HANDLE handle() const { return pipe_.Get(); }

 private:
  base::win::ScopedFileHandle pipe_;
  base::WaitableEvent event_{true, false};
};

// The full wire form, header plus payload, as the peer would see it on the pipe.
std::string Wire(const Message& message) { return std::string(message.data(), message.size()); }

std::string TextMessage(std::uint32_t type, const std::string& text) {
  Message message(MSG_ROUTING_CONTROL, type);
  message.WriteBytes(text.data(), static_cast<int>(text.size()));
  return Wire(message);
}

// An owning message made from wire bytes (a copy: the bytes may go away).
std::unique_ptr<Message> Owned(const std::string& wire) {
  // A view over the caller's bytes. make_unique copies it into a Message that owns its data before
  // wire goes out of scope.
  const Message view(wire.data(), static_cast<int>(wire.size()));
  return std::make_unique<Message>(view);
}

// The hello a channel of process pid sends first. It carries the pid as its only field, which
// makes 20 bytes next to the 16-byte header, matching the Read(20) the tests use to skip the
// channel's own hello.
std::string Hello(std::int32_t pid) {
  Message hello(MSG_ROUTING_NONE, Channel::kHelloMessageType);
  hello.WriteInt(pid);
  return Wire(hello);
}

// A raw 16-byte header with only the payload size filled in. It lets a test announce any size
// without building the payload.
std::string Header(std::uint32_t payload_size) {
  std::string header(16, '\0');
  std::memcpy(header.data(), &payload_size, 4);
  return header;
}

// --- Fixture: an IO thread for the channel under test -----------------------------------------

class ChannelTest : public testing::Test {
 protected:
  // g_log is set before the backend is installed, so no record is lost between the two steps.
  void SetUp() override {
    {
      std::lock_guard guard(g_log_lock);
      g_log = &log_;
    }
    base::LogBackend backend;
    backend.emit = &CaptureRecord;
    base::SetLogBackend(backend);
    ASSERT_TRUE(io_.Start(base::MessageLoop::Kind::kIo));
    // The observer is added on the IO thread because the pump belongs to that thread. Its count is
    // what RecordingListener stores with each message.
    OnIo([this] { io_.message_loop()->io_pump()->AddObserver(&counter_); });
  }
  void TearDown() override {
    // The channel is destroyed on the IO thread, where it was made and where its IO completes. The
    // observer is removed before Stop while the loop still runs.
    OnIo([this] {
      channel_.reset();
      io_.message_loop()->io_pump()->RemoveObserver(&counter_);
    });
    io_.Stop();
    base::SetLogBackend(base::LogBackend());
    std::lock_guard guard(g_log_lock);
    g_log = nullptr;
  }

  // Lets the IO thread handle every completion already queued to its port (it takes the port's
  // packets in order): the fence before a check that nothing more has arrived. (Under Wine a
  // write's completion may be queued a little later than the write returns, so what must arrive
  // is waited for with WaitFor.)
  void SettleIo() {
    // An empty task: when it has run, every packet queued before it has been handled, because the
    // IO thread takes the port's packets in order.
    OnIo([] {});
  }

  // Runs f on the IO thread and waits for it.
  void OnIo(std::function<void()> f) {
    base::WaitableEvent done(true, false);
    // Capturing by reference is sound because done.Wait below keeps this frame alive until f has
    // run.
    io_.message_loop()->Post([&] {
      f();
      done.Signal();
    });
    done.Wait();
  }

  // A client channel on a fresh pipe whose raw server end the test holds.
  std::unique_ptr<RawEnd> ConnectClient() {
    const std::string id = NewId();
    // The server pipe must exist before the client channel is made, since a client opens an
    // existing pipe.
    auto server = std::make_unique<RawEnd>(Channel::CreateServerPipe(id));
    bool connected = false;
    OnIo([&] {
      channel_ = std::make_unique<Channel>(id, Channel::Mode::kClient, &listener_);
      connected = channel_->Connect();
    });
    // EXPECT rather than ASSERT, because a helper returning a value cannot use ASSERT. The raw end
    // is returned even if Connect failed.
    EXPECT_TRUE(connected);
    return server;
  }

  static std::string NewId() {
    static int counter = 0;
    // The process id keeps names apart across test processes, and the counter keeps them apart
    // within one.
    return "ipc-test-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++counter);
  }

  std::vector<std::string> log_;
  // Declared after log_ and before the listener. The thread is stopped in TearDown, not at
  // destruction, so no task can touch the members after they are gone.
  base::Thread io_{"Tessel_TestIOThread"};
  RecordingListener listener_;
  // Initialised after listener_ because members are built in declaration order, and this needs the
  // address of listener_'s counter.
  CompletionCounter counter_{&listener_.completion_counter};
  std::unique_ptr<Channel> channel_;
};

// Messages sent before Connect must still follow the hello. The hello carries this process id
// because both ends share one process.
TEST_F(ChannelTest, TheHelloGoesFirstThenQueuedMessagesInOrder) {
  const std::string id = NewId();
  RawEnd server(Channel::CreateServerPipe(id));
  const std::string first = TextMessage(0x20001, "first");
  const std::string second = TextMessage(0x20002, "second message");
  bool connected = false;
  OnIo([&] {
    channel_ = std::make_unique<Channel>(id, Channel::Mode::kClient, &listener_);
    // Sent before Connect: they wait in the queue behind the hello.
    channel_->Send(Owned(first));
    channel_->Send(Owned(second));
    connected = channel_->Connect();
  });
  ASSERT_TRUE(connected);
  const std::string hello = Hello(static_cast<std::int32_t>(::GetCurrentProcessId()));
  EXPECT_EQ(server.Read(hello.size() + first.size() + second.size()), hello + first + second);
}

TEST_F(ChannelTest, BytesBecomeMessagesHoweverTheyAreSplit) {
  // Each case uses a fresh client and pipe, so bytes left by one case cannot affect the next.
  const std::string small = TextMessage(0x10001, "abc");  // 19 bytes: payload size 7
  const std::string big = TextMessage(0x10002, std::string(10000, 'q'));
  struct Case {
    const char* name;
    std::vector<std::string> writes;  // each written, then given time to be read alone
    std::vector<std::string> expected;
    std::size_t complete_before_last = 0;  // events seen before the last piece is written
  };
  const Case cases[] = {
      {"split header", {small.substr(0, 10), small.substr(10)}, {"message 65537 abc"}},
      {"split after the header", {small.substr(0, 16), small.substr(16)}, {"message 65537 abc"}},
      {"big message over many reads",
       {big.substr(0, 3000), big.substr(3000, 5000), big.substr(8000)},
       {"message 65538 " + std::string(10000, 'q')}},
      {"a message and a half, then the rest",
       {small + small.substr(0, 5), small.substr(5)},
       {"message 65537 abc", "message 65537 abc"},
       1},
      {"the peer's hello is no message",
       {Hello(4242) + small},
       {"connected 4242", "message 65537 abc"}},
      {"a hello without process id",
       {Wire(Message(MSG_ROUTING_NONE, Channel::kHelloMessageType))},
       {"connected -1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = ConnectClient();
    // Consumes the client's hello so the server end only writes from here on.
    server->Read(20);  // our hello
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      ASSERT_TRUE(server->Write(c.writes[i]));
      if (i + 1 < c.writes.size()) {
        // What is complete arrives; nothing more is complete before the last piece.
        ASSERT_TRUE(listener_.WaitFor(c.complete_before_last));
        SettleIo();
        EXPECT_EQ(listener_.events().size(), c.complete_before_last);
      }
    }
    ASSERT_TRUE(listener_.WaitFor(c.expected.size()));
    SettleIo();
    EXPECT_EQ(listener_.events(), c.expected);
    // Reset on the IO thread before the next case reassigns channel_ from ConnectClient.
    OnIo([&] { channel_.reset(); });
    listener_.Clear();
  }
}

TEST_F(ChannelTest, SeveralMessagesOfOneReadAreDispatchedInOrderInOneCompletion) {
  auto server = ConnectClient();
  server->Read(20);
  std::string three;
  for (int i = 0; i < 3; ++i) three += TextMessage(0x10000 + i, std::to_string(i));
  // One write of three whole messages. Equal completion numbers below show they were dispatched
  // from a single read completion, in order.
  ASSERT_TRUE(server->Write(three));
  ASSERT_TRUE(listener_.WaitFor(3));
  EXPECT_EQ(listener_.events(),
            (std::vector<std::string>{"message 65536 0", "message 65537 1", "message 65538 2"}));
  const std::vector<int> completions = listener_.completions();
  ASSERT_EQ(completions.size(), 3u);
  EXPECT_EQ(completions[0], completions[1]);
  EXPECT_EQ(completions[1], completions[2]);
}

TEST_F(ChannelTest, APeerWritingWithoutPauseIsReadWholeAndInOrderWhileTheChannelWrites) {
  // Far more than the channel reads in a row before it lets other work on the IO thread run.
  constexpr int kCount = 300;
  auto server = ConnectClient();
  server->Read(20);
  std::string burst;
  std::vector<std::string> expected;
  for (int i = 0; i < kCount; ++i) {
    const std::string text = std::to_string(i) + std::string(2000, 'w');
    burst += TextMessage(0x10000, text);
    expected.push_back("message 65536 " + text);
  }
  const std::string reply = TextMessage(0x20000, "sent while reading");
  std::thread writer([&] { EXPECT_TRUE(server->Write(burst)); });
  // Sent while the peer is still writing, so the channel's write overlaps its reading. The reply
  // must reach the server end whole after the burst is consumed.
  OnIo([&] { EXPECT_TRUE(channel_->Send(Owned(reply))); });
  writer.join();
  ASSERT_TRUE(listener_.WaitFor(kCount));
  EXPECT_EQ(listener_.events(), expected);
  EXPECT_EQ(server->Read(reply.size()), reply);
}

TEST_F(ChannelTest, APeerClosingThePipeGivesExactlyOneError) {
  struct Case {
    const char* name;
    bool write_pending;   // our channel has a write the peer never reads
    std::string partial;  // bytes of an unfinished message before the close
  };
  const Case cases[] = {
      {"idle", false, ""},
      {"with a write pending", true, ""},
      {"in the middle of a message", false, TextMessage(0x10001, "abcdef").substr(0, 19)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = ConnectClient();
    server->Read(20);
    if (c.write_pending) {
      OnIo([&] {
        channel_->Send(std::make_unique<Message>(Message(MSG_ROUTING_CONTROL, 0x20001)));
        // 200000 bytes the peer never reads. This keeps a write outstanding on the channel when
        // the pipe is closed.
        const std::string big = TextMessage(0x20002, std::string(200000, 'w'));
        channel_->Send(Owned(big));
      });
    }
    if (!c.partial.empty()) {
      ASSERT_TRUE(server->Write(c.partial));
    }
    // Lets the channel take the partial bytes and start its writes before the close, so the close
    // lands in the state the case names.
    SettleIo();
    server->Close();
    // One error is awaited. SettleIo then lets any later completions run so a second error would
    // show up in the events.
    ASSERT_TRUE(listener_.WaitFor(1));
    SettleIo();
    EXPECT_EQ(listener_.events(), std::vector<std::string>{"error"});
    bool open = true;
    OnIo([&] { open = channel_->is_open(); });
    EXPECT_FALSE(open);
    OnIo([&] { channel_.reset(); });
    listener_.Clear();
    // Discards whatever the error path logged so the next case starts with an empty log.
    TakeLog();
  }
}

TEST_F(ChannelTest, ClosingTellsTheListenerNothing) {
  // A read that completed with a whole message just before the close: its completion is taken
  // while closing, and must reach no listener (the channel may be closing in its destructor).
  auto server = ConnectClient();
  server->Read(20);
  SettleIo();
  listener_.Clear();
  // The write and the reset run in one IO task, so the read completion cannot be handled before
  // the channel is closing. An ASSERT failure here only returns from the lambda, and OnIo still
  // signals.
  OnIo([&] {
    ASSERT_TRUE(server->Write(TextMessage(0x10001, "late")));
    channel_.reset();
  });
  // Any completion still queued for the closed channel is handled here, and it must produce no
  // event.
  SettleIo();
  EXPECT_TRUE(listener_.events().empty());
}

TEST_F(ChannelTest, AMessageAnnouncedBeyondTheLimitIsRefused) {
  auto server = ConnectClient();
  server->Read(20);
  // 16 + 0x10000000 - 16 bytes is exactly the limit: that one is still awaited.
  ASSERT_TRUE(server->Write(Header(Channel::kMaximumMessageSize - 16) + std::string(5000, 'x')));
  SettleIo();
  EXPECT_TRUE(listener_.events().empty());
  EXPECT_TRUE(TakeLog().empty());
  OnIo([&] { channel_.reset(); });

  auto second = ConnectClient();
  second->Read(20);
  // One byte over the limit is refused as soon as the header is read: one error and one error
  // record.
  ASSERT_TRUE(second->Write(Header(Channel::kMaximumMessageSize - 15) + std::string(100, 'x')));
  ASSERT_TRUE(listener_.WaitFor(1));
  EXPECT_EQ(listener_.events(), std::vector<std::string>{"error"});
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"ERROR: IPC message is too big"});
}

TEST_F(ChannelTest, OnlyABrowserMadeIdentifierNamesThePipe) {
  struct Case {
    std::string id;
    bool valid;
  };
  const Case cases[] = {
      {"1234.5", true},
      {"ipc-test_7.Ab", true},
      {std::string(200, '7'), true},
      {"", false},
      {std::string(201, '7'), false},
      {"..\\server\\share", false},
      {"1234.5\\..\\x", false},
      {"a/b", false},
      {"a..b", false},
      {"a:b", false},
      {"a b", false},
      {std::string("a\0b", 3), false},
      {"caf\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Channel::IsValidChannelId(c.id), c.valid);
  }
  // Refused: no open is tried, and the two warnings of a pipe that cannot be opened say why.
  OnIo([&] { channel_ = std::make_unique<Channel>("..\\x", Channel::Mode::kClient, &listener_); });
  bool open = true;
  OnIo([&] { open = channel_->is_open(); });
  EXPECT_FALSE(open);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                           "WARNING: failed to create pipe: 123",
                           "WARNING: Unable to create pipe named \"..\\x\" in client mode.",
                       }));
  OnIo([&] { channel_.reset(); });
}

TEST_F(ChannelTest, APipeServedByAnotherProcessThanTheBrowserIsRefused) {
  struct Case {
    const char* name;
    unsigned long pid_in_id;
    bool opens;
  };
  // The pipe below is served by this process, so only an id that names this pid is accepted.
  const unsigned long self = ::GetCurrentProcessId();
  const Case cases[] = {
      {"served by the browser the identifier names", self, true},
      {"served by another process", self + 4, false},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The serial keeps the pipe names of the two cases distinct.
    const std::string id = std::to_string(c.pid_in_id) + "." + std::to_string(++serial) + "77";
    RawEnd server(Channel::CreateServerPipe(id));
    bool open = false;
    OnIo([&] {
      channel_ = std::make_unique<Channel>(id, Channel::Mode::kClient, &listener_);
      open = channel_->is_open();
    });
    EXPECT_EQ(open, c.opens);
    const std::vector<std::string> log = TakeLog();
    if (!c.opens) {
      ASSERT_EQ(log.size(), 3u);
      // The warning names the real server, this process, and the pid the id claims.
      EXPECT_EQ(log[0], "WARNING: the pipe's server is process " + std::to_string(self) +
                            ", not the browser " + std::to_string(c.pid_in_id));
      EXPECT_EQ(log[1], "WARNING: failed to create pipe: 5");
    } else {
      EXPECT_TRUE(log.empty());
    }
    OnIo([&] { channel_.reset(); });
  }
}

// A client on a name no server created fails at open and logs the same pair of warnings as an
// invalid id, with a different code.
TEST_F(ChannelTest, APipeThatCannotBeOpenedLogsTwoWarnings) {
  bool connected = true;
  OnIo([&] {
    channel_ = std::make_unique<Channel>("no-such-pipe", Channel::Mode::kClient, &listener_);
    connected = channel_->Connect();
  });
  EXPECT_FALSE(connected);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                           "WARNING: failed to create pipe: 2",
                           "WARNING: Unable to create pipe named \"no-such-pipe\" in client mode.",
                       }));

  // A server pipe name that is taken (only the first instance may be created).
  const std::string id = NewId();
  // Kept open for the rest of the test so the name stays taken while the server channel tries to
  // create it.
  const base::win::ScopedFileHandle taken = Channel::CreateServerPipe(id);
  ASSERT_TRUE(taken);
  OnIo([&] {
    channel_ = std::make_unique<Channel>(id, Channel::Mode::kServer, &listener_);
    connected = channel_->Connect();
  });
  EXPECT_FALSE(connected);
  const std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 2u);
  // Only the prefix is compared, so the test does not fix the exact error code for a taken name.
  EXPECT_EQ(log[0].rfind("WARNING: failed to create pipe: ", 0), 0u) << log[0];
  EXPECT_EQ(log[1], "WARNING: Unable to create pipe named \"" + id + "\" in server mode.");
  EXPECT_TRUE(listener_.events().empty());
}

TEST_F(ChannelTest, ServerModeWaitsForItsClientThenWritesHelloAndQueue) {
  const std::string id = NewId();
  bool connected = false;
  const std::string queued = TextMessage(0x10005, "queued");
  OnIo([&] {
    channel_ = std::make_unique<Channel>(id, Channel::Mode::kServer, &listener_);
    connected = channel_->Connect();
    // Sent right after Connect, before any client exists. It must be written after the hello once
    // the client connects.
    channel_->Send(Owned(queued));
  });
  ASSERT_TRUE(connected);
  // Opened with FILE_FLAG_OVERLAPPED because RawEnd runs every read and write through an
  // OVERLAPPED with an event.
  RawEnd client(base::win::ScopedFileHandle(
      ::CreateFileW(Channel::PipeName(id).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr)));
  ASSERT_NE(client.handle(), INVALID_HANDLE_VALUE);
  const std::string hello = Hello(static_cast<std::int32_t>(::GetCurrentProcessId()));
  EXPECT_EQ(client.Read(hello.size() + queued.size()), hello + queued);
  // The peer's hello and a message in one write: the listener sees the connection first, then the
  // message with type 0x20009, shown as 131081.
  ASSERT_TRUE(client.Write(Hello(77) + TextMessage(0x20009, "up")));
  ASSERT_TRUE(listener_.WaitFor(2));
  EXPECT_EQ(listener_.events(), (std::vector<std::string>{"connected 77", "message 131081 up"}));
}

TEST_F(ChannelTest, TheServerPipeGrantsAccessToTheCurrentUserOnly) {
  const base::win::ScopedFileHandle pipe = Channel::CreateServerPipe(NewId());
  ASSERT_TRUE(pipe);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR raw_descriptor = nullptr;
  // dacl points into the descriptor GetSecurityInfo allocates. The descriptor is freed by
  // ScopedLocalMemory, and only the SDDL text is used afterwards.
  ASSERT_EQ(::GetSecurityInfo(pipe.Get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &raw_descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  const base::win::ScopedLocalMemory<PSECURITY_DESCRIPTOR> descriptor(raw_descriptor);
  LPWSTR raw_text = nullptr;
  ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor.Get(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &raw_text, nullptr));
  const base::win::ScopedLocalMemory<LPWSTR> text(raw_text);
  const std::wstring dacl_text(text.Get());
  // One entry: allow, all access, the current user.
  HANDLE raw_token = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token));
  const base::win::ScopedHandle token(raw_token);
  unsigned char buffer[256];
  DWORD size = 0;
  ASSERT_TRUE(::GetTokenInformation(token.Get(), TokenUser, buffer, sizeof(buffer), &size));
  LPWSTR raw_sid = nullptr;
  ASSERT_TRUE(::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &raw_sid));
  const base::win::ScopedLocalMemory<LPWSTR> sid(raw_sid);
  const std::wstring user(sid.Get());
  // The whole DACL as SDDL must be exactly one allow entry with generic-all for the current user's
  // SID, so any extra entry fails the comparison.
  EXPECT_EQ(dacl_text, L"D:(A;OICI;GA;;;" + user + L")");
}

TEST_F(ChannelTest, TwoChannelsExchangeLargeMessages) {
  // The server channel on a second IO thread, the client on the fixture's.
  base::Thread server_io("server_io");
  ASSERT_TRUE(server_io.Start(base::MessageLoop::Kind::kIo));
  RecordingListener server_listener;
  std::unique_ptr<Channel> server;
  const std::string id = NewId();
  base::WaitableEvent done(true, false);
  server_io.message_loop()->Post([&] {
    server = std::make_unique<Channel>(id, Channel::Mode::kServer, &server_listener);
    EXPECT_TRUE(server->Connect());
    done.Signal();
  });
  done.Wait();
  OnIo([&] {
    channel_ = std::make_unique<Channel>(id, Channel::Mode::kClient, &listener_);
    EXPECT_TRUE(channel_->Connect());
  });
  // A 1 MiB payload, far beyond one read, so the client must reassemble it from many completions.
  const std::string payload(1 << 20, 'm');
  server_io.message_loop()->Post([&] {
    auto message = std::make_unique<Message>(MSG_ROUTING_CONTROL, 0x10007);
    message->WriteBytes(payload.data(), static_cast<int>(payload.size()));
    server->Send(std::move(message));
  });
  OnIo([&] {
    auto message = std::make_unique<Message>(5, 0x20003);
    message->WriteBytes("back", 4);
    channel_->Send(std::move(message));
  });
  ASSERT_TRUE(listener_.WaitFor(2));
  // Both sides report connected with this process id, since both ends run in one process.
  ASSERT_TRUE(server_listener.WaitFor(2));
  const std::string pid = std::to_string(::GetCurrentProcessId());
  EXPECT_EQ(listener_.events(),
            (std::vector<std::string>{"connected " + pid, "message 65543 " + payload}));
  EXPECT_EQ(server_listener.events(),
            (std::vector<std::string>{"connected " + pid, "message 131075 back"}));
  // Closing one end gives the other exactly one error.
  done.Reset();
  server_io.message_loop()->Post([&] {
    // Destroyed on its own thread. The client must then see exactly one more event, an error,
    // checked after SettleIo so a duplicate would be counted.
    server.reset();
    done.Signal();
  });
  done.Wait();
  ASSERT_TRUE(listener_.WaitFor(3));
  SettleIo();
  EXPECT_EQ(listener_.events().size(), 3u);
  EXPECT_EQ(listener_.events().back(), "error");
}

}  // namespace
}  // namespace IPC
