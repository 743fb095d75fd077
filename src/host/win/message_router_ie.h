// MessageRouter_IE: the main thread's table of routed message receivers (the views), by routing
// id. Views add themselves when they are created and remove themselves when they close; a message
// for a routing id with no entry (never added, already removed, MSG_ROUTING_NONE included) is
// dropped without a trace. The listeners are not owned. Main thread only.
#ifndef TESSEL_HOST_WIN_MESSAGE_ROUTER_IE_H_
#define TESSEL_HOST_WIN_MESSAGE_ROUTER_IE_H_

#include <cstdint>
#include <memory>

#include "base/id_map.h"
#include "ipc/ipc_message.h"
#include "ipc/win/ipc_channel_win.h"

class MessageRouter_IE : public IPC::Channel::Listener, public IPC::Message::Sender {
 public:
  MessageRouter_IE() = default;
  MessageRouter_IE(const MessageRouter_IE&) = delete;
  MessageRouter_IE& operator=(const MessageRouter_IE&) = delete;
  ~MessageRouter_IE() override = default;

  // IPC::Channel::Listener. A MSG_ROUTING_CONTROL message goes to ReceiveControlMessage, any other
  // to DeliverRoutedMessage.
  void ReceiveMessage(const IPC::Message& message) override;
  void ChannelConnected(std::int32_t /*peer_pid*/) override {}
  void ChannelError() override {}
  virtual void ReceiveControlMessage(const IPC::Message& /*message*/) {}
  // Hands the message to the listener registered under its routing id; false when there is none.
  virtual bool DeliverRoutedMessage(const IPC::Message& message);

  // IPC::Message::Sender: the router sends nothing; the message is dropped.
  bool Send(std::unique_ptr<IPC::Message> message) override;

  // Inserts, or replaces the listener the id had.
  void RegisterRoute(std::int32_t routing_id, IPC::Channel::Listener* listener);
  // Nothing when the id is not there.
  void UnregisterRoute(std::int32_t routing_id);

  [[nodiscard]] IPC::Channel::Listener* ResolveRoute(std::int32_t routing_id) const noexcept {
    return routes_.Lookup(routing_id);
  }

 private:
  base::IDMap<IPC::Channel::Listener> routes_;
};

#endif  // TESSEL_HOST_WIN_MESSAGE_ROUTER_IE_H_
