// IPC::MessageFramer: cuts the byte stream of the pipe into messages.
//
// The pipe delivers the stream in reads of any length: a message may start at any byte, span
// several reads, and several messages may arrive in one read. Consume() hands each complete message
// to the caller, in order, as a read-only view that lives for the call only:
//   - straight from the caller's bytes when it lies wholly inside them (no copy);
//   - from an internal buffer when it spans reads. Only that one incomplete message is ever
//     buffered: the messages after it in the same read are again dispatched in place.
//
// The size of a message is known once its first 4 bytes (the payload size) have arrived. A
// message of more than the maximum size (header included) is refused then, before anything is
// buffered for it: Consume() returns false, the buffer is released, and every later call fails
// too. Memory for a spanning message grows with the bytes that actually arrived, so a peer cannot
// make the framer allocate much by announcing a large message and sending little of it.
//
//   IPC::MessageFramer framer;
//   if (!framer.Consume(buffer, bytes_read, [&](const IPC::Message& m) { Dispatch(m); })) Fail();
#ifndef TESSEL_IPC_MESSAGE_FRAMER_H_
#define TESSEL_IPC_MESSAGE_FRAMER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ipc/ipc_message.h"

namespace IPC {

class MessageFramer {
 public:
  // The largest message accepted, header included: 256 MiB.
  static constexpr std::size_t kMaximumMessageSize = 0x10000000;

  // max_message_size is clamped to [kHeaderSize, kMaximumMessageSize]; tests use small limits.
  explicit MessageFramer(std::size_t max_message_size = kMaximumMessageSize) noexcept;
  MessageFramer(const MessageFramer&) = delete;
  MessageFramer& operator=(const MessageFramer&) = delete;

  // Calls on_message(const Message&) for every message completed by [data, data + size), in
  // stream order. False when a message is too large (or its buffer cannot be allocated); the
  // stream is then unusable and every later call returns false without reading anything.
  template <class OnMessage>
  [[nodiscard]] bool Consume(const char* data, std::size_t size, OnMessage&& on_message);

  // Bytes of the incomplete message held for the next read.
  [[nodiscard]] std::size_t buffered_size() const noexcept { return partial_.size(); }
  [[nodiscard]] std::size_t max_message_size() const noexcept { return max_message_size_; }
  [[nodiscard]] bool failed() const noexcept { return failed_; }

 private:
  static constexpr std::size_t kSizeFieldBytes = sizeof(std::uint32_t);

  // Header plus announced payload of the message whose first 4 bytes are at p. 64 bits wide:
  // a size field near 4 GiB must not wrap to a small total in a 32-bit process.
  static std::uint64_t TotalSize(const char* p) noexcept {
    std::uint32_t payload;
    std::memcpy(&payload, p, sizeof(payload));
    return std::uint64_t{Message::kHeaderSize} + payload;
  }

  // Moves bytes from the front of [data, data + size) into the buffered message, up to its end.
  // Returns how many were taken; sets failed_ when the message is refused.
  std::size_t FillPartial(const char* data, std::size_t size) noexcept;
  // True once the buffered message has all its bytes.
  [[nodiscard]] bool PartialComplete() const noexcept;
  // Starts buffering the incomplete message [data, data + size). False when refused.
  bool KeepPartial(const char* data, std::size_t size) noexcept;
  // Forgets the dispatched buffered message; a large buffer is given back.
  void ReleasePartial() noexcept;
  bool Refuse() noexcept;

  std::size_t max_message_size_;
  std::string partial_;
  bool failed_ = false;
};

template <class OnMessage>
bool MessageFramer::Consume(const char* data, std::size_t size, OnMessage&& on_message) {
  if (failed_) return false;
  if (size == 0) return true;
  const char* p = data;
  const char* const end = data + size;
  if (!partial_.empty()) {
    p += FillPartial(p, size);
    if (failed_) return false;
    if (!PartialComplete()) return true;  // every byte went into the buffer
    {
      const Message message(partial_.data(), static_cast<int>(partial_.size()));
      on_message(message);
    }
    ReleasePartial();
  }
  while (p < end) {
    const auto available = static_cast<std::size_t>(end - p);
    if (available < kSizeFieldBytes) return KeepPartial(p, available);
    const std::uint64_t total = TotalSize(p);
    if (total > max_message_size_) return Refuse();
    if (total > available) return KeepPartial(p, available);
    {
      const Message message(p, static_cast<int>(total));
      on_message(message);
    }
    p += static_cast<std::size_t>(total);
  }
  return true;
}

}  // namespace IPC

#endif  // TESSEL_IPC_MESSAGE_FRAMER_H_
