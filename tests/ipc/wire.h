// Test helpers: expected message bytes written item by item, independently of Pickle, and
// read-only messages made from such bytes.
#ifndef TESSEL_TESTS_IPC_WIRE_H_
#define TESSEL_TESTS_IPC_WIRE_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ipc/ipc_message.h"

namespace tessel_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes BytesOf(const IPC::Message& message) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(message.data());
  return Bytes(data, data + message.size());
}

// A payload built from items: each starts on a 4-byte boundary, gaps are zero, and the payload
// ends where the last item ends.
class Wire {
 public:
  Wire& Int(std::int32_t value) { return Raw32(static_cast<std::uint32_t>(value)); }
  Wire& UInt(std::uint32_t value) { return Raw32(value); }
  Wire& Bool(bool value) { return Raw32(value ? 1 : 0); }
  Wire& Int64(std::int64_t value) {
    Align();
    const auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
  }
  Wire& Str(std::string_view text) {
    Int(static_cast<std::int32_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  Wire& WStr(std::u16string_view text) {
    Int(static_cast<std::int32_t>(text.size()));
    for (char16_t c : text) {
      bytes_.push_back(static_cast<std::uint8_t>(c & 0xFF));
      bytes_.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return *this;
  }
  Wire& Data(const Bytes& data) {
    Int(static_cast<std::int32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  Wire& Double(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    Bytes blob;
    for (int i = 0; i < 8; ++i) blob.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return Data(blob);
  }
  Wire& Rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return Int(x).Int(y).Int(width).Int(height);
  }
  // Raw bytes with no length prefix, aligned like any item.
  Wire& Raw(const Bytes& data) {
    Align();
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  Wire& Append(const Wire& other) {
    Align();
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    return *this;
  }

  [[nodiscard]] const Bytes& payload() const { return bytes_; }

  // Header (payload size, routing id, type, flags) followed by the payload.
  [[nodiscard]] Bytes Message(std::int32_t routing_id, std::uint32_t type,
                              std::uint32_t flags) const {
    Bytes out;
    for (std::uint32_t field : {static_cast<std::uint32_t>(bytes_.size()),
                                static_cast<std::uint32_t>(routing_id), type, flags}) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(field >> (8 * i)));
    }
    out.insert(out.end(), bytes_.begin(), bytes_.end());
    return out;
  }

 private:
  void Align() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }
  Wire& Raw32(std::uint32_t value) {
    Align();
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
  }

  Bytes bytes_;
};

// The message with its payload cut to payload_size bytes (header kept, size field rewritten).
inline Bytes CutPayload(const Bytes& whole, std::uint32_t payload_size) {
  Bytes cut(whole.begin(), whole.begin() + 16 + payload_size);
  std::memcpy(cut.data(), &payload_size, sizeof(payload_size));
  return cut;
}

// Owns the bytes of a received message and wraps them read-only, as the channel does.
class ReceivedMessage {
 public:
  explicit ReceivedMessage(Bytes bytes) : bytes_(std::move(bytes)) {}

  static ReceivedMessage Truncated(const Bytes& whole, std::uint32_t payload_size) {
    return ReceivedMessage(CutPayload(whole, payload_size));
  }

  [[nodiscard]] IPC::Message message() const {
    return IPC::Message(reinterpret_cast<const char*>(bytes_.data()),
                        static_cast<int>(bytes_.size()));
  }

 private:
  Bytes bytes_;
};

}  // namespace tessel_test

#endif  // TESSEL_TESTS_IPC_WIRE_H_
