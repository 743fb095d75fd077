// The real tessel_iehost.exe under Wine, driven through the browser's side of its pipe.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/thread.h"
#include "base/waitable_event.h"
#include "base/win/wide.h"
#include "ipc/ipc_channel_win.h"
#include "ipc/ipc_message.h"
#include "tests/support/browser_peer.h"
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

// The browser's side built on IPC::Channel in server mode, as the browser simulator will be.
class ServerListener : public IPC::Channel::Listener {
 public:
  void ReceiveMessage(const IPC::Message&) override { ++messages; }
  void ChannelConnected(std::int32_t pid) override {
    peer_pid = pid;
    connected.Signal();
  }
  void ChannelError() override { ++errors; }

  base::WaitableEvent connected{true, false};
  std::int32_t peer_pid = 0;
  int messages = 0;
  int errors = 0;
};

TEST(HostEndToEndTest, ServerModeChannelTalksToTheHost) {
  base::Thread io("server_io");
  ASSERT_TRUE(io.Start(base::MessageLoop::Kind::kIo));
  const std::string channel_id = BrowserPeer::NewChannelId();
  ServerListener listener;
  std::unique_ptr<IPC::Channel> channel;
  base::WaitableEvent done(true, false);
  bool connect_ok = false;
  io.message_loop()->Post([&] {
    channel = std::make_unique<IPC::Channel>(channel_id, IPC::Channel::Mode::kServer, &listener);
    connect_ok = channel->Connect();
    done.Signal();
  });
  done.Wait();
  ASSERT_TRUE(connect_ok);
  auto host = TestProgram::Start(BrowserPeer::HostProgramPath(),
                                 L"--channel=" + base::win::WidenAscii(channel_id));
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(listener.connected.TimedWait(kTimeoutMs));
  EXPECT_EQ(listener.peer_pid, static_cast<std::int32_t>(host->pid()));
  EXPECT_EQ(host->WaitForExit(300), std::nullopt);
  // Closing the browser's channel ends the host.
  done.Reset();
  io.message_loop()->Post([&] {
    channel.reset();
    done.Signal();
  });
  done.Wait();
  EXPECT_EQ(host->WaitForExit(kTimeoutMs), 0u);
  EXPECT_EQ(listener.messages, 0);
  EXPECT_EQ(listener.errors, 0);
  EXPECT_TRUE(OnlyBrokenPipeRecords(host->ReadDebugLog())) << host->ReadDebugLog();
}

}  // namespace
