// IPC::Message: one unit of the pipe protocol, a Pickle behind a 16-byte header.
//
//   offset 0  payload size (uint32)   offset 8   type (uint32)
//   offset 4  routing id (int32)      offset 12  flags (uint32)
#ifndef TESSEL_IPC_IPC_MESSAGE_H_
#define TESSEL_IPC_IPC_MESSAGE_H_

#include <cstdint>
#include <memory>

#include "base/pickle.h"

namespace IPC {

// No route: the hello message and messages addressed to the browser process as a whole.
inline constexpr std::int32_t MSG_ROUTING_NONE = -2;
// A control message for the main-thread object (incoming) or the browser's process handler.
inline constexpr std::int32_t MSG_ROUTING_CONTROL = 0x7FFFFFFF;

class Message : public base::Pickle {
 public:
  enum PriorityValue : std::uint32_t {
    PRIORITY_LOW = 1,
    PRIORITY_NORMAL = 2,
    PRIORITY_HIGH = 3,
  };

  // Flag bits of the header.
  static constexpr std::uint32_t kPriorityMask = 0x03;
  static constexpr std::uint32_t kSyncBit = 0x04;
  static constexpr std::uint32_t kReplyBit = 0x08;
  static constexpr std::uint32_t kReplyErrorBit = 0x10;
  static constexpr std::uint32_t kUnblockBit = 0x20;

  static constexpr int kHeaderSize = 16;

  // The receiving side of Send. Send takes ownership of the message in every case, also when it
  // fails.
  class Sender {
   public:
    virtual ~Sender() = default;
    virtual bool Send(std::unique_ptr<Message> message) = 0;
  };

  // An empty message: routing MSG_ROUTING_NONE, type 0, normal priority.
  Message();
  Message(std::int32_t routing_id, std::uint32_t type, PriorityValue priority = PRIORITY_NORMAL);
  // Wraps a whole received message (16 + payload size bytes) without copying; read-only. Bytes that
  // do not form a message give an empty one whose reads fail.
  Message(const char* data, int data_length) noexcept;
  Message(const Message& other) = default;
  Message& operator=(const Message& other) = default;
  ~Message() override;

  [[nodiscard]] std::int32_t routing_id() const noexcept;
  void set_routing_id(std::int32_t routing_id) noexcept;
  [[nodiscard]] std::uint32_t type() const noexcept;
  [[nodiscard]] std::uint32_t flags() const noexcept;
  [[nodiscard]] PriorityValue priority() const noexcept;

  [[nodiscard]] bool is_sync() const noexcept { return (flags() & kSyncBit) != 0; }
  void set_sync() noexcept { SetFlag(kSyncBit, true); }
  [[nodiscard]] bool is_reply() const noexcept { return (flags() & kReplyBit) != 0; }
  void set_reply() noexcept { SetFlag(kReplyBit, true); }
  [[nodiscard]] bool is_reply_error() const noexcept { return (flags() & kReplyErrorBit) != 0; }
  void set_reply_error() noexcept { SetFlag(kReplyErrorBit, true); }
  [[nodiscard]] bool should_unblock() const noexcept { return (flags() & kUnblockBit) != 0; }
  void set_unblock(bool unblock) noexcept { SetFlag(kUnblockBit, unblock); }

  // True when the bytes formed a message with a 16-byte header (always true for built messages).
  [[nodiscard]] bool is_valid() const noexcept;

  // The end of the message that starts at [start, end), or null while it is incomplete.
  static const char* FindNext(const char* start, const char* end) noexcept {
    return base::Pickle::FindNext(kHeaderSize, start, end);
  }

 private:
  std::uint32_t LoadField(int offset) const noexcept;
  void StoreField(int offset, std::uint32_t value) noexcept;
  void SetFlag(std::uint32_t bit, bool on) noexcept;
};

}  // namespace IPC

#endif  // TESSEL_IPC_IPC_MESSAGE_H_
