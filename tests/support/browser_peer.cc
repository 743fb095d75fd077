/*
 * Implements BrowserPeer. It creates the server end of a named pipe under a fresh channel id and
 * can start the host program on that id. It then moves raw bytes through overlapped reads and
 * writes that share one manual-reset event. WaitForConnection, Write and ReceiveRaw all go through
 * Finish, which waits on that event until a deadline and cancels the operation on time-out.
 * ReceiveRaw keeps any bytes past a whole message in received_, and later calls return those
 * before reading again. Each operation resets event_ before it starts, so only one may be in
 * flight at a time.
 */
#include "tests/support/browser_peer.h"

#include <algorithm>
#include <atomic>

#include "base/win/wide.h"
#include "ipc/win/ipc_channel_win.h"

namespace test_support {
namespace {

// Gives the milliseconds left until the deadline, or 0 once it has passed, so each wait in a loop
// gets only what remains of the caller's time-out.
DWORD Remaining(ULONGLONG deadline) {
  const ULONGLONG now = ::GetTickCount64();
  return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

}  // namespace

std::wstring BrowserPeer::HostProgramPath() { return BuildTreePath(TESSEL_HOST_PROGRAM); }

std::string BrowserPeer::NewChannelId() {
  // The static atomic counter gives each call in this process a new suffix, e.g. "1234.1", then
  // "1234.2".
  static std::atomic<int> counter{0};
  return std::to_string(::GetCurrentProcessId()) + "." + std::to_string(++counter);
}

std::unique_ptr<BrowserPeer> BrowserPeer::CreatePipe() {
  std::unique_ptr<BrowserPeer> peer(new BrowserPeer());
  peer->channel_id_ = NewChannelId();
  peer->pipe_ = IPC::Channel::CreateServerPipe(peer->channel_id_);
  // A manual-reset event, initially unsignalled, that serves as hEvent for every overlapped
  // operation on this pipe.
  peer->event_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // Any failure returns null, and the peer's destructor releases whatever was created.
  if (!peer->pipe_ || !peer->event_) return nullptr;
  return peer;
}

std::unique_ptr<BrowserPeer> BrowserPeer::StartHost(const std::wstring& extra_arguments) {
  std::unique_ptr<BrowserPeer> peer = CreatePipe();
  if (!peer) return nullptr;
  std::wstring arguments = L"--channel=" + base::win::WidenAscii(peer->channel_id_);
  if (!extra_arguments.empty()) arguments += L" " + extra_arguments;
  peer->host_ = TestProgram::Start(HostProgramPath(), arguments);
  if (!peer->host_) return nullptr;
  return peer;
}

// The pipe is closed before the host is dropped, so the host sees the browser's end go away.
BrowserPeer::~BrowserPeer() {
  ClosePipe();
  host_.reset();
}

bool BrowserPeer::Finish(BOOL started, OVERLAPPED* overlapped, DWORD timeout_ms, DWORD* bytes) {
  *bytes = 0;
  // A call that failed with anything but ERROR_IO_PENDING never started, so there is nothing to
  // wait for.
  if (!started && ::GetLastError() != ERROR_IO_PENDING) return false;
  if (::WaitForSingleObject(overlapped->hEvent, timeout_ms) != WAIT_OBJECT_0) {
    ::CancelIo(pipe_.Get());
    // The operation may have completed just before it was cancelled: its bytes count.
    return ::GetOverlappedResult(pipe_.Get(), overlapped, bytes, TRUE) && *bytes > 0;
  }
  return ::GetOverlappedResult(pipe_.Get(), overlapped, bytes, FALSE) != FALSE;
}

bool BrowserPeer::WaitForConnection(DWORD timeout_ms) {
  if (!pipe_) return false;
  OVERLAPPED overlapped = {};
  overlapped.hEvent = event_.Get();
  ::ResetEvent(event_.Get());
  const BOOL started = ::ConnectNamedPipe(pipe_.Get(), &overlapped);
  // ERROR_PIPE_CONNECTED means the host opened the pipe before ConnectNamedPipe was called, and no
  // event is signalled in that case, so it counts as success here.
  if (!started && ::GetLastError() == ERROR_PIPE_CONNECTED) return true;
  DWORD bytes = 0;
  return Finish(started, &overlapped, timeout_ms, &bytes);
}

bool BrowserPeer::Write(std::string_view bytes, DWORD timeout_ms) {
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  while (!bytes.empty()) {
    if (!pipe_) return false;
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event_.Get();
    ::ResetEvent(event_.Get());
    // At most 1 << 20 bytes (1 MiB) are written per call. A partial write removes only the bytes
    // written, and the loop goes on with the time left before the deadline.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    const BOOL started = ::WriteFile(pipe_.Get(), bytes.data(), chunk, nullptr, &overlapped);
    DWORD written = 0;
    // A completion that reports zero bytes ends the loop as a failure instead of spinning.
    if (!Finish(started, &overlapped, Remaining(deadline), &written) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool BrowserPeer::Send(const IPC::Message& message, DWORD timeout_ms) {
  return Write(std::string_view(message.data(), message.size()), timeout_ms);
}

bool BrowserPeer::SendHello() {
  IPC::Message hello(IPC::MSG_ROUTING_NONE, IPC::Channel::kHelloMessageType);
  hello.WriteInt(static_cast<int>(::GetCurrentProcessId()));
  return Send(hello);
}

std::optional<std::string> BrowserPeer::ReceiveRaw(DWORD timeout_ms) {
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  for (;;) {
    const char* begin = received_.data();
    // A whole message already in the buffer is returned without touching the pipe.
    if (const char* end = IPC::Message::FindNext(begin, begin + received_.size())) {
      std::string message(begin, end);
      received_.erase(0, message.size());
      return message;
    }
    if (!pipe_) return std::nullopt;
    char buffer[65536];
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event_.Get();
    ::ResetEvent(event_.Get());
    const BOOL started = ::ReadFile(pipe_.Get(), buffer, sizeof(buffer), nullptr, &overlapped);
    DWORD read = 0;
    // A failed or timed-out read, or one of zero bytes, ends the attempt, and bytes already
    // buffered stay in received_.
    if (!Finish(started, &overlapped, Remaining(deadline), &read) || read == 0) {
      return std::nullopt;
    }
    received_.append(buffer, read);
  }
}

std::unique_ptr<IPC::Message> BrowserPeer::Receive(DWORD timeout_ms) {
  const std::optional<std::string> bytes = ReceiveRaw(timeout_ms);
  if (!bytes) return nullptr;
  // The message built over the string's bytes is copied into an owning one, because the string
  // goes away on return.
  const IPC::Message view(bytes->data(), static_cast<int>(bytes->size()));
  return std::make_unique<IPC::Message>(view);
}

void BrowserPeer::ClosePipe() {
  // Closing (without DisconnectNamedPipe, which would drop what the host has not read yet) breaks
  // the pipe for the host once it has read the rest.
  pipe_.Reset();
}

}  // namespace test_support
