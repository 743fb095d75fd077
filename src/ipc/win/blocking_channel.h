// IPC::BlockingChannel: the front of the pipe to the browser for every thread but the IO thread,
// with synchronous requests.
//
//   IPC::BlockingChannel channel(channel_id, IPC::Channel::Mode::kClient, &listener, io_loop,
//                                shutdown_event);
//   channel.Send(std::make_unique<ViewHostMsg_DidStopLoading>(routing_id));  // any thread
//   base::FilePath path;
//   if (channel.Send(std::make_unique<ViewHostMsg_GetProfilePath>(path))) ...;  // blocks
//
// Built on the listener's thread, it opens the pipe there and runs the channel on the IO thread.
// What arrives is handed to the listener on the listener's thread by posted tasks:
// ChannelConnected once before the first message, ReceiveMessage for each message in order, and
// ChannelError when the pipe fails (again for each later send, which the closed channel refuses).
//
// A synchronous request (an IPC::SyncMessage) blocks the sending thread until its reply has been
// read into the sender's variables, or until the send is cancelled: by the shutdown event, by a
// channel error, or by the front going away. The reply is matched on the IO thread against the
// newest send in progress only: when several threads wait at once, a reply to an older send is
// kept aside until the newer sends are done. While the listener's own thread waits, it still
// handles incoming unblock messages (flag 0x20) through the listener; no other thread ever runs
// listener code, and window messages wait until the send returns.
//
// Send returns false when the message was not delivered, or, for a synchronous request, when no
// reply arrived, the reply carried the reply-error bit, or a reply value did not read (the values
// before it are written then).
#ifndef TESSEL_IPC_WIN_BLOCKING_CHANNEL_H_
#define TESSEL_IPC_WIN_BLOCKING_CHANNEL_H_

#include <windows.h>

#include <memory>
#include <string_view>

#include "base/ref_counted.h"
#include "base/win/event_watcher.h"
#include "ipc/ipc_message.h"
#include "ipc/win/ipc_channel_win.h"
#include "ipc/win/message_filter.h"

namespace base {
class MessageLoop;
}

namespace IPC {

class BlockingChannelContext;
class SyncMessage;

class BlockingChannel : public Message::Sender, private base::EventWatcher::Delegate {
 public:
  // Listener thread, with a MessageLoop. io_loop runs the channel (without one, the listener is
  // told of a channel error at once); shutdown_event, when not null, cancels every synchronous
  // send once signalled.
  BlockingChannel(std::string_view channel_id, Channel::Mode mode, Channel::Listener* listener,
                  base::MessageLoop* io_loop, HANDLE shutdown_event);
  BlockingChannel(const BlockingChannel&) = delete;
  BlockingChannel& operator=(const BlockingChannel&) = delete;
  // Listener thread. No listener call follows. Unless detached, the pipe is closed on the IO
  // thread and the senders still waiting are released.
  ~BlockingChannel() override;

  // Any thread; takes the message in every case.
  bool Send(std::unique_ptr<Message> message) override;

  // Installed and removed on the IO thread (posted).
  void AddFilter(base::RefPtr<MessageFilter> filter);
  void RemoveFilter(base::RefPtr<MessageFilter> filter);

  // Nothing is posted to the IO thread any more: later sends fail at once, and destroying the
  // front leaves the channel and its pipe as they are (the process is about to end).
  void DetachFromIoLoop();

 private:
  bool SendAsync(std::unique_ptr<Message> message);
  bool SendSync(std::unique_ptr<Message> message, SyncMessage& request);
  // base::EventWatcher::Delegate: the received queue's dispatch event.
  void EventSignalled(HANDLE event) override;
  void WatchDispatchEvent();

  base::RefPtr<BlockingChannelContext> context_;
  base::EventWatcher dispatch_watcher_;
};

}  // namespace IPC

#endif  // TESSEL_IPC_WIN_BLOCKING_CHANNEL_H_
