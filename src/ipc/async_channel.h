// IPC::AsyncChannel: the front of an IPC::Channel for a thread other than the IO thread.
//
// Built on the listener's thread (the main thread), it opens the pipe there, then connects and
// runs the channel on the IO thread. Send may be called from any thread: the message is posted to
// the IO thread and written there. What arrives is copied and handed to the listener on the
// listener's thread, by tasks posted to its loop: ChannelConnected before the first message, then
// ReceiveMessage for each message in order, and ChannelError when the pipe fails.
//
// Only asynchronous sends: synchronous requests (a reply awaited by the sender) and message
// filters belong to the blocking channel front that replaces this class.
#ifndef TESSEL_IPC_ASYNC_CHANNEL_H_
#define TESSEL_IPC_ASYNC_CHANNEL_H_

#include <memory>
#include <string_view>

#include "base/ref_counted.h"
#include "ipc/ipc_channel_win.h"
#include "ipc/ipc_message.h"

namespace base {
class MessageLoop;
}

namespace IPC {

class AsyncChannel : public Message::Sender {
 public:
  // listener is called on the constructing thread's loop; io_loop runs the channel. Without an IO
  // loop the listener is told of a channel error at once.
  AsyncChannel(std::string_view channel_id, Channel::Mode mode, Channel::Listener* listener,
               base::MessageLoop* io_loop);
  AsyncChannel(const AsyncChannel&) = delete;
  AsyncChannel& operator=(const AsyncChannel&) = delete;
  // Listener thread. Stops calls to the listener; unless detached, the channel is closed and
  // deleted on the IO thread.
  ~AsyncChannel() override;

  // Any thread. True when the message was handed to the IO thread; the channel reports a failed
  // write through ChannelError.
  bool Send(std::unique_ptr<Message> message) override;

  // Nothing is posted to the IO thread any more: later sends fail, and destroying this front
  // leaves the channel and its pipe as they are (the process is about to end).
  void DetachFromIoLoop();

 private:
  class Context;
  base::RefPtr<Context> context_;
};

}  // namespace IPC

#endif  // TESSEL_IPC_ASYNC_CHANNEL_H_
