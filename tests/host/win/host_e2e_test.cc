// The real tessel_iehost.exe under Wine, driven through the browser's side of its pipe.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/win/critical_section.h"
#include "base/win/thread.h"
#include "base/win/waitable_event.h"
#include "base/win/wide.h"
#include "ipc/ipc_message.h"
#include "ipc/ipc_message_with_reply.h"
#include "ipc/ipc_sync_message.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/win/ipc_channel_win.h"
#include "tests/host/win/malformed_messages.h"
#include "tests/support/browser_peer.h"
#include "tests/support/foreign_post.h"
#include "tests/support/test_program.h"

namespace {

using test_support::BrowserPeer;
using test_support::TestProgram;

constexpr DWORD kTimeoutMs = BrowserPeer::kTimeoutMs;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// "[MMDD/hhmmss:SEVERITY:file.cc(line)] message"
bool IsRecord(const std::string& line, const std::string& severity, const std::string& message) {
  const std::regex pattern("^\\[\\d{4}/\\d{6}:" + severity + ":[a-z_]+\\.cc\\(\\d+\\)\\] (.*)$");
  std::smatch match;
  return std::regex_match(line, match, pattern) && match[1] == message;
}

// What a host may log when the browser closes the pipe: nothing, or, when the pipe was already
// broken as the host started its next read, the read's failure.
bool OnlyBrokenPipeRecords(const std::string& log) {
  for (const std::string& line : Lines(log)) {
    if (!IsRecord(line, "ERROR", "pipe error: 109")) return false;
  }
  return Lines(log).size() <= 1;
}

std::string LittleEndian(std::uint32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// The header of a message that announces payload_size bytes.
std::string Header(std::uint32_t payload_size, std::int32_t routing, std::uint32_t type) {
  return LittleEndian(payload_size) + LittleEndian(static_cast<std::uint32_t>(routing)) +
         LittleEndian(type) + LittleEndian(2);
}

TEST(HostEndToEndTest, WithoutAPipeTheHostLogsTwoWarningsAndExitsZero) {
  const std::string channel = BrowserPeer::NewChannelId();  // nobody creates this pipe
  auto host = TestProgram::Start(BrowserPeer::HostProgramPath(),
                                 L"--channel=" + base::win::WidenAscii(channel));
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->WaitForExit(kTimeoutMs), 0u);
  const std::vector<std::string> lines = Lines(host->ReadDebugLog());
  ASSERT_EQ(lines.size(), 2u) << host->ReadDebugLog();
  EXPECT_TRUE(IsRecord(lines[0], "WARNING", "failed to create pipe: 2")) << lines[0];
  EXPECT_TRUE(IsRecord(lines[1], "WARNING",
                       "Unable to create pipe named \"" + channel + "\" in client mode."))
      << lines[1];
  // Warnings stay out of standard error.
  EXPECT_EQ(host->ReadStandardError(), "");
}

TEST(HostEndToEndTest, TheHostsHelloComesFirstByteForByte) {
  auto browser = BrowserPeer::StartHost();
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(browser->WaitForConnection());
  const std::optional<std::string> hello = browser->ReceiveRaw();
  ASSERT_TRUE(hello.has_value());
  const std::string expected =
      Header(4, IPC::MSG_ROUTING_NONE, 0xFFFF) + LittleEndian(browser->host().pid());
  EXPECT_EQ(*hello, expected);
  // The host stays up while the browser is there.
  EXPECT_EQ(browser->host().WaitForExit(300), std::nullopt);
  browser->ClosePipe();
  EXPECT_EQ(browser->host().WaitForExit(kTimeoutMs), 0u);
  EXPECT_TRUE(OnlyBrokenPipeRecords(browser->host().ReadDebugLog()))
      << browser->host().ReadDebugLog();
}

TEST(HostEndToEndTest, TheHostExitsZeroWhenTheBrowserClosesThePipe) {
  struct Case {
    const char* name;
    std::string bytes_before_close;  // written after the browser's hello
  };
  IPC::Message control(IPC::MSG_ROUTING_CONTROL, 0x10000);
  control.WriteInt(7);
  const std::string whole(control.data(), control.size());
  const Case cases[] = {
      {"right after the hellos", ""},
      {"after a whole message", whole},
      {"in the middle of a header", whole.substr(0, 9)},
      {"in the middle of a payload", Header(100, 5, 0x10005) + std::string(40, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto browser = BrowserPeer::StartHost();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->WaitForConnection());
    ASSERT_TRUE(browser->ReceiveRaw().has_value());
    ASSERT_TRUE(browser->SendHello());
    if (!c.bytes_before_close.empty()) {
      ASSERT_TRUE(browser->Write(c.bytes_before_close));
      // Let the host read them before the pipe breaks.
      EXPECT_EQ(browser->host().WaitForExit(300), std::nullopt);
    }
    browser->ClosePipe();
    EXPECT_EQ(browser->host().WaitForExit(kTimeoutMs), 0u);
    EXPECT_TRUE(OnlyBrokenPipeRecords(browser->host().ReadDebugLog()))
        << browser->host().ReadDebugLog();
  }
}

TEST(HostEndToEndTest, AMessageOfTwoHundredFiftySixMebibytesIsRefused) {
  auto browser = BrowserPeer::StartHost();
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(browser->WaitForConnection());
  ASSERT_TRUE(browser->ReceiveRaw().has_value());
  ASSERT_TRUE(browser->SendHello());
  // Announce a 0x10000000-byte payload and keep writing until the host stops reading.
  ASSERT_TRUE(browser->Write(Header(0x10000000, 5, 0x10005)));
  const std::string chunk(1 << 16, 'z');
  std::size_t written = 0;
  while (written < 0x10000000 + chunk.size() && browser->Write(chunk, 5000)) {
    written += chunk.size();
  }
  EXPECT_LT(written, 0x10000000u);  // refused long before it was all there
  EXPECT_EQ(browser->host().WaitForExit(kTimeoutMs), 0u);
  const std::vector<std::string> lines = Lines(browser->host().ReadDebugLog());
  ASSERT_EQ(lines.size(), 1u) << browser->host().ReadDebugLog();
  EXPECT_TRUE(IsRecord(lines[0], "ERROR", "IPC message is too big")) << lines[0];
  // Errors also go to standard error.
  EXPECT_EQ(browser->host().ReadStandardError(), lines[0] + "\n");
}

TEST(HostEndToEndTest, CacheRemovalModeOpensNoChannel) {
  auto browser = BrowserPeer::StartHost(L"--type=removecacheie --begintime=0");
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->host().WaitForExit(kTimeoutMs), 0u);
  EXPECT_FALSE(browser->WaitForConnection(0));
  EXPECT_EQ(browser->host().ReadDebugLog(), "");
}

struct MainWindowSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK MatchMainWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<MainWindowSearch*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  wchar_t class_name[32] = {};
  wchar_t title[32] = {};
  ::GetClassNameW(window, class_name, 32);
  ::GetWindowTextW(window, title, 32);
  if (owner == search->pid && std::wstring(class_name) == L"Container" &&
      std::wstring(title) == L"main") {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// The window "main" of a host process (null until the host has made it).
HWND FindMainWindow(DWORD pid) {
  MainWindowSearch search = {pid, nullptr};
  ::EnumWindows(MatchMainWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForMainWindow(DWORD pid) {
  const ULONGLONG deadline = ::GetTickCount64() + kTimeoutMs;
  for (;;) {
    if (const HWND window = FindMainWindow(pid)) return window;
    if (::GetTickCount64() >= deadline) return nullptr;
    ::Sleep(20);
  }
}

// Whether the host's main thread handles window messages within timeout_ms: it does while its
// main loop runs, not while it waits in a synchronous send.
bool MainThreadResponds(HWND window, DWORD timeout_ms) {
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, timeout_ms, &result) != 0;
}

bool MainThreadRespondsSoon(HWND window) {
  const ULONGLONG deadline = ::GetTickCount64() + kTimeoutMs;
  while (::GetTickCount64() < deadline) {
    if (MainThreadResponds(window, 200)) return true;
  }
  return false;
}

// The host's first request, byte for byte: routing -2, type 0x200FF, flags 0x26 (normal priority,
// synchronous, unblock), payload one int: message id 0, the first synchronous message of the
// process.
const std::string kProfilePathRequest = LittleEndian(4) + LittleEndian(0xFFFFFFFE) +
                                        LittleEndian(0x200FF) + LittleEndian(0x26) +
                                        LittleEndian(0);

std::unique_ptr<IPC::Message> ProfilePathReply(const IPC::Message& request,
                                               std::u16string_view path, bool reply_error) {
  std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(request);
  ViewHostMsg_GetProfilePath::WriteReplyParams(reply.get(), base::FilePath(path));
  if (reply_error) reply->set_reply_error();
  return reply;
}

// The browser's side built on IPC::Channel in server mode, as the browser simulator is: it keeps
// what arrives.
class ServerListener : public IPC::Channel::Listener {
 public:
  void ReceiveMessage(const IPC::Message& message) override {
    {
      std::lock_guard guard(lock_);
      messages_.push_back(std::string(message.data(), message.size()));
    }
    arrived.Signal();
  }
  void ChannelConnected(std::int32_t pid) override {
    peer_pid = pid;
    connected.Signal();
  }
  void ChannelError() override { ++errors; }

  // The wire bytes of the first message, once it is there.
  std::optional<std::string> FirstMessage() {
    if (!arrived.TimedWait(kTimeoutMs)) return std::nullopt;
    std::lock_guard guard(lock_);
    return messages_.front();
  }
  std::size_t message_count() {
    std::lock_guard guard(lock_);
    return messages_.size();
  }

  base::WaitableEvent connected{true, false};
  base::WaitableEvent arrived{true, false};
  std::int32_t peer_pid = 0;
  std::atomic<int> errors{0};

 private:
  base::CriticalSection lock_;
  std::vector<std::string> messages_;
};

// A server-mode channel on its own IO thread, with the real host as its client.
class ServerModeBrowser {
 public:
  ServerModeBrowser() : channel_id_(BrowserPeer::NewChannelId()) {}
  ~ServerModeBrowser() { Close(); }

  [[nodiscard]] bool Start() {
    if (!io_.Start(base::MessageLoop::Kind::kIo)) return false;
    bool connect_ok = false;
    RunOnIo([&] {
      channel_ =
          std::make_unique<IPC::Channel>(channel_id_, IPC::Channel::Mode::kServer, &listener);
      connect_ok = channel_->Connect();
    });
    if (!connect_ok) return false;
    host_ = TestProgram::Start(BrowserPeer::HostProgramPath(),
                               L"--channel=" + base::win::WidenAscii(channel_id_));
    return host_ != nullptr;
  }
  void Send(std::unique_ptr<IPC::Message> message) {
    RunOnIo([&] { channel_->Send(std::move(message)); });
  }
  // Closing the browser's channel closes its end of the pipe.
  void Close() {
    if (io_.message_loop()) RunOnIo([&] { channel_.reset(); });
  }
  TestProgram& host() { return *host_; }

  ServerListener listener;

 private:
  void RunOnIo(const std::function<void()>& work) {
    base::WaitableEvent done(true, false);
    io_.message_loop()->Post([&] {
      work();
      done.Signal();
    });
    done.Wait();
  }

  const std::string channel_id_;
  base::Thread io_{"server_io"};
  std::unique_ptr<IPC::Channel> channel_;
  std::unique_ptr<TestProgram> host_;
};

TEST(HostEndToEndTest, ServerModeChannelTalksToTheHost) {
  ServerModeBrowser browser;
  ASSERT_TRUE(browser.Start());
  ASSERT_TRUE(browser.listener.connected.TimedWait(kTimeoutMs));
  EXPECT_EQ(browser.listener.peer_pid, static_cast<std::int32_t>(browser.host().pid()));
  EXPECT_EQ(browser.host().WaitForExit(300), std::nullopt);
  // Closing the browser's channel ends the host.
  browser.Close();
  EXPECT_EQ(browser.host().WaitForExit(kTimeoutMs), 0u);
  EXPECT_EQ(browser.listener.message_count(), 1u) << "the profile-path request";
  EXPECT_EQ(browser.listener.errors, 0);
  EXPECT_TRUE(OnlyBrokenPipeRecords(browser.host().ReadDebugLog()))
      << browser.host().ReadDebugLog();
}

// The entry's profile-path request against a server-mode browser: the host waits for the answer
// without handling window messages, and runs its main loop once a reply (with or without the
// reply-error bit) is in; the stored path itself is checked in-process (child_thread_test.cc).
// Closing the pipe instead ends the host with exit code 0.
TEST(HostEndToEndTest, TheFirstSynchronousMessageIsTheProfilePathRequest) {
  enum class Answer { kPath, kReplyError, kClosePipe };
  struct Case {
    const char* name;
    Answer answer;
  };
  const Case cases[] = {
      {"reply with a path", Answer::kPath},
      {"reply with the reply-error bit", Answer::kReplyError},
      {"the browser closes the pipe while the host waits", Answer::kClosePipe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerModeBrowser browser;
    ASSERT_TRUE(browser.Start());
    const std::optional<std::string> first = browser.listener.FirstMessage();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, kProfilePathRequest);
    const HWND window = WaitForMainWindow(browser.host().pid());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(MainThreadResponds(window, 300)) << "blocked in the request";
    const IPC::Message request(first->data(), static_cast<int>(first->size()));
    switch (c.answer) {
      case Answer::kPath:
      case Answer::kReplyError:
        browser.Send(ProfilePathReply(request, u"C:\\Profile", c.answer == Answer::kReplyError));
        EXPECT_TRUE(MainThreadRespondsSoon(window)) << "the main loop runs";
        EXPECT_EQ(browser.host().WaitForExit(100), std::nullopt);
        browser.Close();
        break;
      case Answer::kClosePipe:
        browser.Close();
        break;
    }
    EXPECT_EQ(browser.host().WaitForExit(kTimeoutMs), 0u);
    EXPECT_EQ(browser.listener.message_count(), 1u);
    EXPECT_TRUE(OnlyBrokenPipeRecords(browser.host().ReadDebugLog()))
        << browser.host().ReadDebugLog();
  }
}

// Everything a broken or hostile browser might write, and window messages with bogus pointers from
// this (another) process: the host changes nothing that shows, keeps reading and still answers its
// window, and the reply that follows the garbage still releases its blocked request.
TEST(HostEndToEndTest, MalformedMessagesAndBogusPostsDoNotDisturbTheHost) {
  auto browser = BrowserPeer::StartHost();
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(browser->WaitForConnection());
  ASSERT_TRUE(browser->ReceiveRaw().has_value());  // the hello
  ASSERT_TRUE(browser->SendHello());
  const std::unique_ptr<IPC::Message> request = browser->Receive();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(std::string(request->data(), request->size()), kProfilePathRequest);
  const HWND window = WaitForMainWindow(browser->host().pid());
  ASSERT_NE(window, nullptr);

  std::string garbage;
  for (const host_test::MalformedCase& c : host_test::MalformedMessages()) garbage += c.bytes;
  // Garbage while the host waits for its reply: stray replies do not release it.
  ASSERT_TRUE(browser->Write(garbage));
  EXPECT_FALSE(MainThreadResponds(window, 500)) << "still waiting for its own reply";
  ASSERT_TRUE(browser->Send(*ProfilePathReply(*request, u"C:\\Profile", false)));
  EXPECT_TRUE(MainThreadRespondsSoon(window));

  // Garbage and bogus window messages while the main loop runs.
  ASSERT_TRUE(browser->Write(garbage));
  std::vector<test_support::WindowPost> posts;
  for (const LPARAM bogus : {LPARAM{0}, LPARAM{0x12345678}, LPARAM{-1}, LPARAM{0x10000}}) {
    posts.push_back({0x9400, 1, bogus});
    posts.push_back({0x9400, 0, bogus});
    posts.push_back({0x9401, 0x10000, bogus});
    EXPECT_EQ(::SendMessageW(window, 0x9401, 0, bogus), 0);
  }
  for (const auto& post : posts) {
    ASSERT_TRUE(::PostMessageW(window, post.message, post.wparam, post.lparam));
  }
  EXPECT_TRUE(MainThreadRespondsSoon(window));
  EXPECT_EQ(browser->host().WaitForExit(300), std::nullopt);
  // Nothing of it is answered.
  EXPECT_FALSE(browser->ReceiveRaw(300).has_value());

  browser->ClosePipe();
  EXPECT_EQ(browser->host().WaitForExit(kTimeoutMs), 0u);
  EXPECT_TRUE(OnlyBrokenPipeRecords(browser->host().ReadDebugLog()))
      << browser->host().ReadDebugLog();
}

}  // namespace
