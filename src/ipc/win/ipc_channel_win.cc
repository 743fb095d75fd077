#include "ipc/win/ipc_channel_win.h"

#include <sddl.h>

#include <vector>

#include "base/logging.h"
#include "base/pickle.h"
#include "base/win/message_loop.h"
#include "base/win/scoped_local_memory.h"
#include "base/win/wide.h"

namespace IPC {
namespace {

constexpr wchar_t kPipeNamePrefix[] = L"\\\\.\\pipe\\tessel.";
// The client may only identify itself to the server, never be impersonated by it.
constexpr DWORD kClientFlags =
    FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
constexpr DWORD kServerOpenMode =
    PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE;
constexpr DWORD kServerPipeMode =
    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
constexpr std::size_t kMaxChannelIdLength = 200;
constexpr DWORD kServerTimeoutMs = 5000;

// The current user's SID as text ("S-1-5-21-..."), or empty.
std::wstring CurrentUserSid() {
  HANDLE raw_token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token)) return {};
  const base::win::ScopedHandle token(raw_token);
  DWORD size = 0;
  ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> buffer(size);
  if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
  LPWSTR raw_text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid,
                                &raw_text)) {
    return {};
  }
  const base::win::ScopedLocalMemory<LPWSTR> text(raw_text);
  return std::wstring(text.Get());
}

}  // namespace

bool Channel::IsValidChannelId(std::string_view channel_id) {
  if (channel_id.empty() || channel_id.size() > kMaxChannelIdLength) return false;
  if (channel_id.find("..") != std::string_view::npos) return false;
  for (const char c : channel_id) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

unsigned long Channel::BrowserProcessIdOf(std::string_view channel_id) {
  const std::size_t dot = channel_id.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 10) return 0;
  unsigned long long pid = 0;
  for (std::size_t i = 0; i < dot; ++i) {
    const char c = channel_id[i];
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + static_cast<unsigned>(c - '0');
  }
  return pid <= 0xFFFFFFFFull ? static_cast<unsigned long>(pid) : 0;
}

std::wstring Channel::PipeName(std::string_view channel_id) {
  return kPipeNamePrefix + base::win::WidenAscii(channel_id);
}

base::win::ScopedFileHandle Channel::CreateServerPipe(std::string_view channel_id) {
  const std::wstring sid = CurrentUserSid();
  if (sid.empty()) return base::win::ScopedFileHandle();
  // Full access for the current user; nobody else is granted anything.
  const std::wstring descriptor_text = L"D:(A;OICI;GA;;;" + sid + L")";
  PSECURITY_DESCRIPTOR raw_descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
          descriptor_text.c_str(), SDDL_REVISION_1, &raw_descriptor, nullptr)) {
    return base::win::ScopedFileHandle();
  }
  // Freed after the return value is made; the owner keeps the pipe call's last error.
  const base::win::ScopedLocalMemory<PSECURITY_DESCRIPTOR> descriptor(raw_descriptor);
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.Get(), FALSE};
  return base::win::ScopedFileHandle(
      ::CreateNamedPipeW(PipeName(channel_id).c_str(), kServerOpenMode, kServerPipeMode, 1,
                         kReadBufferSize, kReadBufferSize, kServerTimeoutMs, &attributes));
}

Channel::Channel(std::string_view channel_id, Mode mode, Listener* listener)
    : listener_(listener), waiting_for_connect_(mode == Mode::kServer) {
  input_state_.context.handler = this;
  output_state_.context.handler = this;
  if (!IsValidChannelId(channel_id)) {
    ::SetLastError(ERROR_INVALID_NAME);
  } else if (mode == Mode::kServer) {
    pipe_ = CreateServerPipe(channel_id);
  } else {
    pipe_.Reset(::CreateFileW(PipeName(channel_id).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, kClientFlags, nullptr));
    if (pipe_ && !ServerIsTheBrowser(channel_id)) pipe_.Reset();
  }
  if (!pipe_) {
    const DWORD error = ::GetLastError();
    base::Log(base::LOG_WARNING) << "failed to create pipe: " << error;
    base::Log(base::LOG_WARNING) << "Unable to create pipe named \"" << channel_id << "\" in "
                                 << (mode == Mode::kServer ? "server" : "client") << " mode.";
    return;
  }
  auto hello = std::make_unique<Message>(MSG_ROUTING_NONE, kHelloMessageType);
  if (!hello->WriteInt(static_cast<int>(::GetCurrentProcessId()))) {
    pipe_.Reset();
    return;
  }
  output_queue_.push_back(std::move(hello));
}

Channel::~Channel() { Close(); }

bool Channel::ServerIsTheBrowser(std::string_view channel_id) {
  const unsigned long browser = BrowserProcessIdOf(channel_id);
  ULONG server = 0;
  if (browser == 0 || !::GetNamedPipeServerProcessId(pipe_.Get(), &server)) return true;
  if (server == browser) return true;
  base::Log(base::LOG_WARNING) << "the pipe's server is process " << server << ", not the browser "
                               << browser;
  ::SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

bool Channel::Connect() {
  if (!pipe_) return false;
  base::MessageLoop* const loop = base::MessageLoop::current();
  base::IoPump* const pump = loop ? loop->io_pump() : nullptr;
  if (!pump || !pump->AttachHandle(pipe_.Get(), this)) return false;
  io_pump_ = pump;
  if (waiting_for_connect_ && !ProcessConnection()) return false;
  if (!waiting_for_connect_) EnableInlineCompletion();
  if (!input_state_.is_pending) {
    // The first read starts from the loop, like every later one.
    loop->Post(factory_.NewTask([this] { CompletionArrived(&input_state_.context, 0, 0); }));
  }
  if (waiting_for_connect_) return true;  // written once the client is there
  return ProcessOutgoingMessages(nullptr, 0, 0);
}

bool Channel::Send(std::unique_ptr<Message> message) {
  output_queue_.push_back(std::move(message));
  // Before Connect, or while a server waits for its client, messages only queue up.
  if (!io_pump_ || waiting_for_connect_ || output_state_.is_pending) return true;
  return ProcessOutgoingMessages(nullptr, 0, 0);
}

void Channel::Close() {
  // From here on completions only end their operations: nothing reaches the listener.
  closing_ = true;
  if ((input_state_.is_pending || output_state_.is_pending) && pipe_) ::CancelIo(pipe_.Get());
  pipe_.Reset();
  // The cancelled operations still complete through the port; their buffers must stay valid
  // until then.
  while ((input_state_.is_pending || output_state_.is_pending) && io_pump_) {
    io_pump_->WaitForCompletion(INFINITE, this);
  }
  output_queue_.clear();
}

void Channel::CompletionArrived(base::IoContext* context, DWORD bytes_transferred, DWORD error) {
  if (closing_) {
    if (context == &input_state_.context) input_state_.is_pending = false;
    if (context == &output_state_.context) output_state_.is_pending = false;
    return;
  }
  bool ok;
  if (context == &input_state_.context) {
    if (waiting_for_connect_) {
      // The server's ConnectNamedPipe completed: flush the queue, then start reading.
      ok = CompleteConnection(error) && ProcessIncomingMessages(context, 0);
    } else {
      ok = ProcessIncomingMessages(context, bytes_transferred);
    }
  } else {
    ok = ProcessOutgoingMessages(context, bytes_transferred, error);
  }
  if (!ok && pipe_) {
    Close();
    listener_->ChannelError();
  }
}

bool Channel::ProcessConnection() {
  if (!pipe_) return false;
  input_state_.context.overlapped = {};
  const BOOL connected = ::ConnectNamedPipe(pipe_.Get(), &input_state_.context.overlapped);
  const DWORD error = ::GetLastError();
  if (connected || error == ERROR_IO_PENDING) {
    // Either way the result arrives through the completion port.
    input_state_.is_pending = true;
    return true;
  }
  if (error == ERROR_PIPE_CONNECTED) {
    // The client was quicker than us; no completion will come.
    waiting_for_connect_ = false;
    return true;
  }
  return false;
}

bool Channel::CompleteConnection(DWORD error) {
  input_state_.is_pending = false;
  if (error != ERROR_SUCCESS && error != ERROR_PIPE_CONNECTED) return false;
  waiting_for_connect_ = false;
  EnableInlineCompletion();
  if (output_state_.is_pending) return true;
  return ProcessOutgoingMessages(nullptr, 0, 0);
}

void Channel::EnableInlineCompletion() {
  // From now on a read or write that completes at once is handled at once, without a packet
  // through the port: under Wine every packet taken from the port is one more round trip to the
  // server, which would cost the channel a third of its speed.
  inline_completion_ = ::SetFileCompletionNotificationModes(
                           pipe_.Get(), FILE_SKIP_COMPLETION_PORT_ON_SUCCESS) != FALSE;
}

bool Channel::ProcessIncomingMessages(base::IoContext* context, DWORD bytes_read) {
  if (input_state_.is_pending) {
    input_state_.is_pending = false;
    // Zero bytes: the peer closed its end (or the read failed).
    if (!context || bytes_read == 0) return false;
    if (!ConsumeInput(bytes_read)) return false;
  }
  // The start-up call, or the bytes are handled: read more. Reads that complete at once are
  // handled here, a bounded number in a row, so that a peer writing without pause cannot keep the
  // IO thread from its other work; then the next read starts from a task.
  for (int inline_reads = 0;; ++inline_reads) {
    if (!pipe_) return false;
    if (inline_reads == kMaxInlineReads) {
      base::MessageLoop::current()->Post(
          factory_.NewTask([this] { CompletionArrived(&input_state_.context, 0, 0); }));
      return true;
    }
    input_state_.context.overlapped = {};
    if (!::ReadFile(pipe_.Get(), input_buf_, kReadBufferSize, nullptr,
                    &input_state_.context.overlapped)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_IO_PENDING) {
        base::Log(base::LOG_ERROR) << "pipe error: " << error;
        return false;
      }
    } else if (inline_completion_) {
      DWORD read = 0;
      ::GetOverlappedResult(pipe_.Get(), &input_state_.context.overlapped, &read, FALSE);
      if (read == 0) return false;  // the peer closed its end
      if (!ConsumeInput(read)) return false;
      continue;
    }
    // Pending, or completed at once without inline completion: the port reports the result.
    input_state_.is_pending = true;
    return true;
  }
}

bool Channel::ConsumeInput(DWORD bytes_read) {
  if (!framer_.Consume(input_buf_, bytes_read,
                       [this](const Message& message) { DispatchMessage(message); })) {
    base::Log(base::LOG_ERROR) << "IPC message is too big";
    return false;
  }
  return true;
}

void Channel::DispatchMessage(const Message& message) {
  if (message.routing_id() == MSG_ROUTING_NONE && message.type() == kHelloMessageType) {
    base::PickleIterator it(message);
    int peer_pid = -1;
    if (!it.ReadInt(&peer_pid)) peer_pid = -1;
    listener_->ChannelConnected(peer_pid);
  } else {
    listener_->ReceiveMessage(message);
  }
}

bool Channel::ProcessOutgoingMessages(base::IoContext* context, DWORD bytes_written, DWORD error) {
  if (output_state_.is_pending) {
    output_state_.is_pending = false;
    if (!context || bytes_written == 0) {
      base::Log(base::LOG_ERROR) << "pipe error: " << error;
      return false;
    }
    // A byte-mode pipe completes a write only when all of it is written.
    output_queue_.pop_front();
  }
  while (!output_queue_.empty()) {
    if (!pipe_) return false;
    const Message& message = *output_queue_.front();
    output_state_.context.overlapped = {};
    if (!::WriteFile(pipe_.Get(), message.data(), static_cast<DWORD>(message.size()), nullptr,
                     &output_state_.context.overlapped)) {
      const DWORD write_error = ::GetLastError();
      if (write_error != ERROR_IO_PENDING) {
        base::Log(base::LOG_ERROR) << "pipe error: " << write_error;
        return false;
      }
    } else if (inline_completion_) {
      output_queue_.pop_front();  // written at once; no completion follows
      continue;
    }
    output_state_.is_pending = true;
    return true;
  }
  return true;
}

}  // namespace IPC
