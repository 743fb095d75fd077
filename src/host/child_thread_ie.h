// ChildThread_IE: the engine host's main-thread object. It owns the channel to the browser,
// handles the control messages (those for MSG_ROUTING_CONTROL) and ends the main loop when the
// channel fails.
//
// Still to come with the parts they belong to: the blocking channel front with synchronous sends
// and the reply filter (replacing the asynchronous front used here), the message router that takes
// every routed message, the control messages' handlers, and the window part (XWnd base) with the
// hidden window "main" and its messages 0x9400 and 0x9401.
#ifndef TESSEL_HOST_CHILD_THREAD_IE_H_
#define TESSEL_HOST_CHILD_THREAD_IE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "ipc/async_channel.h"
#include "ipc/ipc_channel_win.h"
#include "ipc/ipc_message.h"

namespace base {
class MessageLoop;
}

class ChildThread_IE : public IPC::Channel::Listener, public IPC::Message::Sender {
 public:
  // Main thread, with ChildProcess_IE running: opens the channel named by the switch "channel" as
  // a client on the process's IO thread. A pipe that cannot be opened is reported later, as a
  // channel error.
  ChildThread_IE();
  // The same on a given channel name.
  explicit ChildThread_IE(std::string channel_name);
  ChildThread_IE(const ChildThread_IE&) = delete;
  ChildThread_IE& operator=(const ChildThread_IE&) = delete;
  ~ChildThread_IE() override;

  // IPC::Channel::Listener (main thread).
  void ReceiveMessage(const IPC::Message& message) override;
  // The browser's hello; nothing to do.
  void ChannelConnected(std::int32_t peer_pid) override;
  // The browser went away or the pipe failed: the main loop ends.
  void ChannelError() override;
  virtual void ReceiveControlMessage(const IPC::Message& message);
  // From now on, releasing the last process reference ends the process only after a channel error.
  virtual void RequireShutdownCheck();
  virtual void QuitCurrentLoop();

  // IPC::Message::Sender: any thread. Without a channel the message is dropped and false returned.
  bool Send(std::unique_ptr<IPC::Message> message) override;

  [[nodiscard]] base::MessageLoop* message_loop() const noexcept { return message_loop_; }
  [[nodiscard]] const std::string& channel_name() const noexcept { return channel_name_; }
  [[nodiscard]] bool check_before_shutdown() const noexcept { return check_before_shutdown_; }
  [[nodiscard]] bool channel_error_seen() const noexcept { return channel_error_seen_; }

 private:
  std::string channel_name_;
  std::unique_ptr<IPC::AsyncChannel> channel_;
  bool check_before_shutdown_ = false;
  bool channel_error_seen_ = false;
  base::MessageLoop* message_loop_;
};

#endif  // TESSEL_HOST_CHILD_THREAD_IE_H_
