// IPC::Channel: one end of the named pipe to the browser, as a stream of messages.
//
// The pipe is "\\.\pipe\tessel." + the channel id. This program opens it as a client; the server
// mode (the browser's side) serves the test peer and the browser simulator. The channel is built
// on one thread, then used only on an IO thread (a MessageLoop of the IO kind): Connect, Send and
// Close run there, and the pipe's overlapped reads and writes complete through that loop's port.
//
// Each side writes a hello first (routing MSG_ROUTING_NONE, type 0xFFFF, its process id). Incoming
// bytes are cut into messages in place, without copying, unless a message spans reads; a message
// is handed to the listener as a read-only view that lives for the call only.
#ifndef TESSEL_IPC_WIN_IPC_CHANNEL_WIN_H_
#define TESSEL_IPC_WIN_IPC_CHANNEL_WIN_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "base/scoped_task_factory.h"
#include "base/win/io_pump.h"
#include "base/win/scoped_handle.h"
#include "ipc/ipc_message.h"
#include "ipc/message_framer.h"

namespace IPC {

class Channel : private base::IoHandler {
 public:
  enum class Mode { kServer, kClient };

  // Receives what arrives on a channel, on the IO thread. A listener must not destroy the channel
  // from inside these calls.
  class Listener {
   public:
    virtual ~Listener() = default;
    // Every complete message except the peer's hello. Copy what you keep.
    virtual void ReceiveMessage(const Message& message) = 0;
    // The peer's hello: its process id (-1 when the hello carries none).
    virtual void ChannelConnected(std::int32_t peer_pid) = 0;
    // The pipe failed or the peer closed it; the channel is closed now.
    virtual void ChannelError() = 0;
  };

  static constexpr std::size_t kReadBufferSize = 4096;
  // Reads handled in a row as they complete at once, before the IO thread turns to other work.
  static constexpr int kMaxInlineReads = 16;
  // The largest message accepted, header included; a larger one ends the channel.
  static constexpr std::size_t kMaximumMessageSize = MessageFramer::kMaximumMessageSize;
  static constexpr std::uint32_t kHelloMessageType = 0xFFFF;

  // Opens the pipe (creates it in the server mode). Failure is logged and leaves the channel
  // closed; Connect then fails.
  Channel(std::string_view channel_id, Mode mode, Listener* listener);
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel();

  // IO thread: registers the pipe with the thread's completion port, starts reading and writes the
  // queued messages (the hello first). The server mode first waits for its client.
  [[nodiscard]] bool Connect();
  // IO thread: takes the message and writes it after those queued before it. False when a write
  // could not be started.
  bool Send(std::unique_ptr<Message> message);
  // IO thread: cancels pending I/O, closes the pipe and deletes unsent messages.
  void Close();

  [[nodiscard]] bool is_open() const noexcept { return static_cast<bool>(pipe_); }

  // L"\\.\pipe\tessel." + channel_id, each 8-bit character widened.
  [[nodiscard]] static std::wstring PipeName(std::string_view channel_id);
  // Whether the identifier is one a browser makes: 1 to 200 of the characters A-Z, a-z, 0-9,
  // '.', '-' and '_', without "..". Anything else could re-target the pipe's open (a '\' leads
  // to another device or to a network share).
  [[nodiscard]] static bool IsValidChannelId(std::string_view channel_id);
  // The browser's process id that a "<pid>.<n>" identifier carries; 0 when it carries none.
  [[nodiscard]] static unsigned long BrowserProcessIdOf(std::string_view channel_id);

  // The browser's end of a channel's pipe, as the server mode creates it: overlapped, byte mode,
  // one instance, access for the current user only. Invalid on failure (GetLastError tells why).
  [[nodiscard]] static base::win::ScopedFileHandle CreateServerPipe(std::string_view channel_id);

 private:
  // Client mode, just opened: false (and the pipe is to be dropped) when the identifier carries
  // the browser's process id and another process serves the pipe.
  bool ServerIsTheBrowser(std::string_view channel_id);
  struct IoState {
    base::IoContext context = {};
    bool is_pending = false;
  };

  void CompletionArrived(base::IoContext* context, DWORD bytes_transferred, DWORD error) override;
  bool ProcessIncomingMessages(base::IoContext* context, DWORD bytes_read);
  // The peer's hello goes to ChannelConnected, every other message to ReceiveMessage.
  void DispatchMessage(const Message& message);
  // Hands the bytes of one read to the framer; false when they overflow it.
  bool ConsumeInput(DWORD bytes_read);
  bool ProcessOutgoingMessages(base::IoContext* context, DWORD bytes_written, DWORD error);
  // Once the pipe is connected: operations that complete at once skip the completion port.
  void EnableInlineCompletion();
  bool ProcessConnection();
  bool CompleteConnection(DWORD error);

  IoState input_state_;
  IoState output_state_;
  base::win::ScopedFileHandle pipe_;
  Listener* const listener_;
  std::deque<std::unique_ptr<Message>> output_queue_;
  char input_buf_[kReadBufferSize];
  MessageFramer framer_;
  bool waiting_for_connect_;
  bool closing_ = false;  // Close has begun: completions reach no listener
  // Set when operations that complete at once are handled at once (EnableInlineCompletion).
  bool inline_completion_ = false;
  // Set by Connect: writes wait until the pipe is registered with the completion port.
  base::IoPump* io_pump_ = nullptr;
  base::ScopedTaskFactory factory_;
};

}  // namespace IPC

#endif  // TESSEL_IPC_WIN_IPC_CHANNEL_WIN_H_
