// BrowserPeer: the browser's side of the pipe for end-to-end tests. It creates the server end of a
// fresh channel, exactly as the browser (and IPC::Channel's server mode) does, starts the real
// tessel_iehost.exe on it, and then reads and writes the raw byte stream, so that a test can check
// bytes exactly and also send what a well-behaved browser never would (half a message, a huge one).
//
//   auto browser = BrowserPeer::StartHost();
//   ASSERT_TRUE(browser->WaitForConnection());
//   std::optional<std::string> hello = browser->ReceiveRaw();
//   browser->ClosePipe();
//   EXPECT_EQ(browser->host().WaitForExit(kTimeout), 0u);
#ifndef TESSEL_TESTS_SUPPORT_BROWSER_PEER_H_
#define TESSEL_TESTS_SUPPORT_BROWSER_PEER_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/win/scoped_handle.h"
#include "ipc/ipc_message.h"
#include "tests/support/test_program.h"

namespace test_support {

class BrowserPeer {
 public:
  static constexpr DWORD kTimeoutMs = 20000;

  // The host program of this build tree.
  [[nodiscard]] static std::wstring HostProgramPath();
  // A channel id no other test uses: "<this process id>.<counter>", so that the host reads this
  // process's id as the browser's.
  [[nodiscard]] static std::string NewChannelId();

  // Creates the pipe of a fresh channel and starts the host with "--channel=<id>" and
  // extra_arguments, from a copy in a fresh directory. Null when either step failed.
  static std::unique_ptr<BrowserPeer> StartHost(const std::wstring& extra_arguments = L"");
  // Only creates the pipe of a fresh channel, for a client in this process (no host()).
  static std::unique_ptr<BrowserPeer> CreatePipe();

  BrowserPeer(const BrowserPeer&) = delete;
  BrowserPeer& operator=(const BrowserPeer&) = delete;
  ~BrowserPeer();

  // Waits for the host to open the pipe.
  [[nodiscard]] bool WaitForConnection(DWORD timeout_ms = kTimeoutMs);

  // Writes bytes as they are; false when the pipe failed or the write did not finish in time.
  [[nodiscard]] bool Write(std::string_view bytes, DWORD timeout_ms = kTimeoutMs);
  // Writes a message's wire form (header and payload, without trailing padding).
  [[nodiscard]] bool Send(const IPC::Message& message, DWORD timeout_ms = kTimeoutMs);
  // The browser's hello: routing MSG_ROUTING_NONE, type 0xFFFF, this process's id.
  [[nodiscard]] bool SendHello();

  // The wire bytes of the next whole message from the host; nothing when the pipe failed or none
  // was complete in time.
  [[nodiscard]] std::optional<std::string> ReceiveRaw(DWORD timeout_ms = kTimeoutMs);
  // The next message, as an owning copy.
  [[nodiscard]] std::unique_ptr<IPC::Message> Receive(DWORD timeout_ms = kTimeoutMs);

  // Closes the browser's end, as the browser does when it goes away.
  void ClosePipe();

  // The started host; only after StartHost.
  [[nodiscard]] TestProgram& host() noexcept { return *host_; }
  [[nodiscard]] const std::string& channel_id() const noexcept { return channel_id_; }

 private:
  BrowserPeer() = default;
  // Waits for an overlapped operation started on the pipe; false on failure or time-out (the
  // operation is then cancelled).
  bool Finish(BOOL started, OVERLAPPED* overlapped, DWORD timeout_ms, DWORD* bytes);

  std::string channel_id_;
  base::win::ScopedFileHandle pipe_;
  base::win::ScopedHandle event_;
  std::string received_;  // bytes read but not yet returned as a message
  std::unique_ptr<TestProgram> host_;
};

}  // namespace test_support

#endif  // TESSEL_TESTS_SUPPORT_BROWSER_PEER_H_
