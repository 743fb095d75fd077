// IPC::MessageFilter: sees every incoming message of a blocking channel on the IO thread before
// anything else does, and may take it. Filters are added and removed through the channel
// (BlockingChannel::AddFilter); the channel holds a reference to each while it is installed.
//
// Runs on the IO thread only. A filter that takes a message (ReceiveMessage returns true) ends
// its way: it is neither matched as a reply nor handed to the listener.
#ifndef TESSEL_IPC_WIN_MESSAGE_FILTER_H_
#define TESSEL_IPC_WIN_MESSAGE_FILTER_H_

#include <cstdint>

#include "base/ref_counted.h"
#include "ipc/ipc_message.h"

namespace IPC {

class MessageFilter : public base::RefCountedThreadSafe<MessageFilter> {
 public:
  MessageFilter() = default;
  virtual ~MessageFilter() = default;

  // Installed on a channel (once it is open), and taken off again.
  virtual void FilterAdded() {}
  virtual void FilterRemoved() {}
  // The peer's hello arrived.
  virtual void ChannelConnected(std::int32_t /*peer_pid*/) {}
  // The channel failed; nothing more will arrive.
  virtual void ChannelError() {}
  // True when the filter has handled the message.
  virtual bool ReceiveMessage(const Message& /*message*/) { return false; }
};

}  // namespace IPC

#endif  // TESSEL_IPC_WIN_MESSAGE_FILTER_H_
