/*
 * Hands channel messages to listeners by routing id. Control messages go to ReceiveControlMessage;
 * every other message goes to the listener registered for its id.
 */
#include "host/win/message_router_ie.h"

void MessageRouter_IE::ReceiveMessage(const IPC::Message& message) {
  if (message.routing_id() == IPC::MSG_ROUTING_CONTROL) {
    ReceiveControlMessage(message);
  } else {
    DeliverRoutedMessage(message);
  }
}

bool MessageRouter_IE::DeliverRoutedMessage(const IPC::Message& message) {
  IPC::Channel::Listener* const listener = routes_.Lookup(message.routing_id());
  // With no listener for the id, the message is dropped and false returned.
  if (!listener) return false;
  listener->ReceiveMessage(message);
  return true;
}

// Always refuses: the message is destroyed with the parameter and false returned.
bool MessageRouter_IE::Send(std::unique_ptr<IPC::Message> /*message*/) { return false; }

void MessageRouter_IE::RegisterRoute(std::int32_t routing_id, IPC::Channel::Listener* listener) {
  routes_.AddWithID(listener, routing_id);
}

void MessageRouter_IE::UnregisterRoute(std::int32_t routing_id) { routes_.Remove(routing_id); }
