/*
 * Builds synchronous requests whose first payload int is an id from one atomic counter, matches
 * replies to requests by that id, and builds empty replies for the peer side.
 * MessageReplyDeserializer handles the error bit and passes the values after the id to the
 * subclass reader.
 */
#include "ipc/ipc_sync_message.h"

#include <atomic>

namespace IPC {
namespace {

// Constant-initialised, so the first id handed out in the process is 0 even for messages built
// during static initialisation.
constinit std::atomic<int> g_next_message_id{0};

}  // namespace

bool MessageReplyDeserializer::SerializeOutputParameters(const Message& reply) {
  // A reply-error reply returns false before ReadReplyValues runs, so the sender's bound variables
  // keep what they held.
  if (reply.is_reply_error()) return false;
  return ReadReplyValues(SyncMessage::GetDataIterator(reply));
}

SyncMessage::SyncMessage(std::int32_t routing_id, std::uint32_t type, PriorityValue priority,
                         std::unique_ptr<MessageReplyDeserializer> deserializer)
    : Message(routing_id, type, priority),
      id_(g_next_message_id.fetch_add(1, std::memory_order_relaxed)),
      deserializer_(std::move(deserializer)) {
  set_sync();
  set_unblock(true);
  // The id is written before any request value, which is why ReadMessageId and GetDataIterator can
  // read it as the first int.
  WriteInt(id_);
}

SyncMessage::~SyncMessage() = default;

bool SyncMessage::ReadMessageId(const Message& message, int* id) noexcept {
  base::PickleIterator iter(message);
  return iter.ReadInt(id);
}

bool SyncMessage::IsMessageReplyTo(const Message& message, int request_id) noexcept {
  int id;
  return message.is_reply() && ReadMessageId(message, &id) && id == request_id;
}

base::PickleIterator SyncMessage::GetDataIterator(const Message& message) noexcept {
  base::PickleIterator iter(message);
  int id;
  // With no id to skip, a default iterator is returned, so the reader fails instead of reading the
  // values from the start of the payload.
  if (!iter.ReadInt(&id)) return base::PickleIterator();
  return iter;
}

std::unique_ptr<Message> SyncMessage::GenerateReply(const Message& request) {
  int id;
  if (!ReadMessageId(request, &id)) return nullptr;
  auto reply = std::make_unique<Message>(request.routing_id(), request.type(), request.priority());
  reply->set_reply();
  // The reply copies the request's id into its first payload int, which is what IsMessageReplyTo
  // compares.
  reply->WriteInt(id);
  return reply;
}

}  // namespace IPC
