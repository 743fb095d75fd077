// Synchronous requests and how their replies are recognised and read.
//
// A synchronous request carries flags 0x04 (sync) and 0x20 (unblock) besides the priority, and its
// payload begins with a 32-bit message id; the request values follow. Ids come from one
// process-wide counter: 0, 1, 2, ... in order of construction, across all threads.
//
// The peer answers with a reply: flag 0x08 (reply), the same message id as the first payload item,
// then the reply values. A reply with flag 0x10 (reply error) carries no values.
//
// How the sending side uses this (the channel front does it on its IO thread):
//   1. Before the request leaves, take its reader: TakeReplyDeserializer(), and remember id().
//      (Send receives a std::unique_ptr<Message>: a message with is_sync() set that was built as a
//      catalogue request is a SyncMessage; dynamic_cast finds out, so a plain Message carrying the
//      sync flag is never mistaken for one.)
//   2. For each incoming message, IsMessageReplyTo(message, id) tells whether it answers that
//      request (reply bit set and first payload int equal to the id).
//   3. reader->SerializeOutputParameters(reply) then gives the send result: false for a reply with
//      the reply-error bit (nothing is written), otherwise the reply values are read, in order,
//      into the variables the sender bound when it built the message (see ParamDeserializer);
//      false when one does not read.
// The reader writes into the sending thread's variables from the thread that matched the reply;
// the sender may look at them only after that thread has signalled it (for example through an
// event), which orders the writes before its reads.
#ifndef TESSEL_IPC_IPC_SYNC_MESSAGE_H_
#define TESSEL_IPC_IPC_SYNC_MESSAGE_H_

#include <cstdint>
#include <memory>

#include "base/pickle.h"
#include "ipc/ipc_message.h"

namespace IPC {

// Reads the values of a reply into the sender's variables.
class MessageReplyDeserializer {
 public:
  MessageReplyDeserializer() = default;
  MessageReplyDeserializer(const MessageReplyDeserializer&) = delete;
  MessageReplyDeserializer& operator=(const MessageReplyDeserializer&) = delete;
  virtual ~MessageReplyDeserializer() = default;

  // False (and nothing written) for a reply with the reply-error bit; otherwise reads the values
  // that follow the message id and returns whether every one read.
  [[nodiscard]] bool SerializeOutputParameters(const Message& reply);

 private:
  // Reads the reply values from iter, which stands just after the message id.
  virtual bool ReadReplyValues(base::PickleIterator iter) = 0;
};

class SyncMessage : public Message {
 public:
  // Takes the next process-wide id and writes it as the first payload item. The caller writes the
  // request values after it.
  SyncMessage(std::int32_t routing_id, std::uint32_t type, PriorityValue priority,
              std::unique_ptr<MessageReplyDeserializer> deserializer);
  ~SyncMessage() override;

  // The id written into this request.
  [[nodiscard]] int id() const noexcept { return id_; }

  // Hands over the reply reader (once; null afterwards).
  [[nodiscard]] std::unique_ptr<MessageReplyDeserializer> TakeReplyDeserializer() noexcept {
    return std::move(deserializer_);
  }

  // The message id of a synchronous request or reply: its first payload int.
  [[nodiscard]] static bool ReadMessageId(const Message& message, int* id) noexcept;
  // True when message is a reply (reply bit) whose message id is request_id.
  [[nodiscard]] static bool IsMessageReplyTo(const Message& message, int request_id) noexcept;
  // An iterator standing after the message id (one that reads nothing when there is none).
  [[nodiscard]] static base::PickleIterator GetDataIterator(const Message& message) noexcept;

  // For the peer side (tests and the browser simulator): an empty reply to request, with the
  // request's routing id and type, the reply bit and its message id. The caller writes the reply
  // values, or sets the reply-error bit. Null when request carries no message id.
  [[nodiscard]] static std::unique_ptr<Message> GenerateReply(const Message& request);

 private:
  int id_ = 0;
  std::unique_ptr<MessageReplyDeserializer> deserializer_;
};

}  // namespace IPC

#endif  // TESSEL_IPC_IPC_SYNC_MESSAGE_H_
