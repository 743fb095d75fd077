/*
 * Reads and writes the routing id, type and flags held in the 16-byte header that the Pickle base
 * reserves, each a 4-byte field at a fixed offset. LoadField answers 0 for a message that is not
 * valid, so such a message reads as type 0 with no flags. StoreField refuses read-only messages.
 * Each flag setter reads the whole flags word, changes one bit and stores the word back.
 */
#include "ipc/ipc_message.h"

#include <cstring>

#include "base/logging.h"

namespace IPC {
namespace {

// Offset 0 holds the payload size, which the Pickle base keeps.
constexpr int kRoutingOffset = 4;
constexpr int kTypeOffset = 8;
constexpr int kFlagsOffset = 12;

}  // namespace

Message::Message() : Message(MSG_ROUTING_NONE, 0) {}

Message::Message(std::int32_t routing_id, std::uint32_t type, PriorityValue priority)
    : base::Pickle(kHeaderSize) {
  if (!header()) return;  // out of memory: an empty message, every write fails
  StoreField(kRoutingOffset, static_cast<std::uint32_t>(routing_id));
  StoreField(kTypeOffset, type);
  StoreField(kFlagsOffset, priority & kPriorityMask);
}

Message::Message(const char* data, int data_length) noexcept : base::Pickle(data, data_length) {}

Message::~Message() = default;

bool Message::is_valid() const noexcept { return header() && header_size() == kHeaderSize; }

std::uint32_t Message::LoadField(int offset) const noexcept {
  if (!is_valid()) return 0;
  std::uint32_t value;
  std::memcpy(&value, header() + offset, sizeof(value));
  return value;
}

void Message::StoreField(int offset, std::uint32_t value) noexcept {
  // Received messages are parsed in place and must never be changed.
  base::Check(!is_read_only(), "!is_read_only()");
  if (!header()) return;
  std::memcpy(mutable_header() + offset, &value, sizeof(value));
}

std::int32_t Message::routing_id() const noexcept {
  return static_cast<std::int32_t>(LoadField(kRoutingOffset));
}

void Message::set_routing_id(std::int32_t routing_id) noexcept {
  StoreField(kRoutingOffset, static_cast<std::uint32_t>(routing_id));
}

std::uint32_t Message::type() const noexcept { return LoadField(kTypeOffset); }

std::uint32_t Message::flags() const noexcept { return LoadField(kFlagsOffset); }

Message::PriorityValue Message::priority() const noexcept {
  return static_cast<PriorityValue>(flags() & kPriorityMask);
}

void Message::SetFlag(std::uint32_t bit, bool on) noexcept {
  const std::uint32_t flags = this->flags();
  // For example, flags 0x26 with SetFlag(kUnblockBit, false) stores 0x06, which keeps the priority
  // and sync bits.
  StoreField(kFlagsOffset, on ? (flags | bit) : (flags & ~bit));
}

}  // namespace IPC
