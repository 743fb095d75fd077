// The channel's framing under arbitrary byte streams cut into arbitrary reads. Each read is
// consumed from a heap buffer of exactly its length, so a read beyond it is caught by ASan. The
// framer's output is checked against a plain model of the stream:
//   - the messages out are exactly the messages of the stream, whole, in order, each delivered by
//     the read that completes it;
//   - after each read exactly the bytes of the incomplete message are buffered;
//   - a message announcing more than the limit fails the read that completes its size field, after
//     every message before it was delivered, and every later read fails without output.
//
// Input: [config] [n] [n read lengths] [stream or message records...]
//   config bits 0-2: the size limit (from kLimits); bit 3: the rest is message records (a stream
//   of well-formed messages) rather than raw stream bytes.
//   read length byte b: b + 1 bytes for b < 0xF0, else (b - 0xEF) * 4096; the lengths repeat (after
//   2048 reads each is at least 4096 bytes); no lengths: the whole stream in one read.
//   record: [length code] [flags] [payload...]: payload length c for c < 0xE0, (c - 0xDF) * 4099
//   for c < 0xFF, 1 MiB + 3 for 0xFF; payload bytes beyond the input are filled with a pattern.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/ipc_message.h"
#include "ipc/message_framer.h"

namespace {

constexpr std::size_t kLimits[] = {16,   20,    64,      1000,
                                   4096, 65536, 1 << 20, IPC::MessageFramer::kMaximumMessageSize};
constexpr std::size_t kMaxRecords = 64;
// Bounds on the work of one input, so that the fuzzer stays fast: a stream of message records
// stops growing past kMaxStream bytes, and after kMaxSmallReads reads the rest is read in pieces
// of at least the channel's read size.
constexpr std::size_t kMaxStream = 3 << 19;
// Larger than the framer keeps a buffer for between messages.
constexpr std::size_t kHugePayload = (1 << 20) + 3;
constexpr std::size_t kMaxSmallReads = 2048;
constexpr std::size_t kChannelReadSize = 4096;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::uint32_t LoadU32(const char* p) {
  std::uint32_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

std::string BuildMessages(const std::uint8_t* data, std::size_t size) {
  std::string stream;
  std::size_t i = 0;
  for (std::uint32_t index = 0; index < kMaxRecords && i + 2 <= size && stream.size() < kMaxStream;
       ++index) {
    const std::uint8_t code = data[i];
    const std::uint32_t flags = data[i + 1];
    i += 2;
    const std::size_t length = code < 0xE0   ? code
                               : code < 0xFF ? static_cast<std::size_t>(code - 0xDF) * 4099
                                             : kHugePayload;
    const std::uint32_t header[] = {static_cast<std::uint32_t>(length), index, 0x10000 | index,
                                    flags};
    stream.append(reinterpret_cast<const char*>(header), sizeof(header));
    const std::size_t from_input = std::min(length, size - i);
    stream.append(reinterpret_cast<const char*>(data + i), from_input);
    i += from_input;
    stream.resize(stream.size() + (length - from_input), '\x5A');
  }
  return stream;
}

// What the framer must make of the stream.
struct Model {
  std::vector<std::string_view> messages;
  std::vector<std::size_t> ends;          // stream offset just after each message
  std::optional<std::size_t> refused_at;  // offset of the byte that completes the refused size
};

Model ModelOf(std::string_view stream, std::size_t limit) {
  Model model;
  std::size_t offset = 0;
  while (stream.size() - offset >= 4) {
    const std::size_t total =
        IPC::Message::kHeaderSize + static_cast<std::size_t>(LoadU32(stream.data() + offset));
    if (total > limit) {
      model.refused_at = offset + 3;
      break;
    }
    if (total > stream.size() - offset) break;
    model.messages.push_back(stream.substr(offset, total));
    model.ends.push_back(offset + total);
    offset += total;
  }
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t config = data[0];
  const std::size_t limit = kLimits[config & 7];
  const std::size_t plan_length = std::min<std::size_t>(data[1], size - 2);
  const std::uint8_t* const plan = data + 2;
  const std::uint8_t* const rest = plan + plan_length;
  const std::size_t rest_size = size - 2 - plan_length;
  const std::string stream = (config & 8)
                                 ? BuildMessages(rest, rest_size)
                                 : std::string(reinterpret_cast<const char*>(rest), rest_size);
  const Model model = ModelOf(stream, limit);

  IPC::MessageFramer framer(limit);
  Check(framer.max_message_size() == limit);
  std::size_t delivered = 0;
  std::size_t offset = 0;
  std::size_t next_length = 0;
  bool refused = false;
  while (offset < stream.size()) {
    std::size_t length = stream.size();
    if (plan_length > 0) {
      const std::uint8_t b = plan[next_length++ % plan_length];
      length = b < 0xF0 ? b + 1u : static_cast<std::size_t>(b - 0xEF) * kChannelReadSize;
      if (next_length > kMaxSmallReads) length = std::max(length, kChannelReadSize);
    }
    length = std::min(length, stream.size() - offset);
    const auto read = std::make_unique<char[]>(length);
    std::memcpy(read.get(), stream.data() + offset, length);
    const std::size_t read_end = offset + length;
    const bool ok = framer.Consume(read.get(), length, [&](const IPC::Message& message) {
      Check(delivered < model.messages.size());
      Check(model.ends[delivered] > offset && model.ends[delivered] <= read_end);
      Check(message.is_valid());
      Check(message.size() == IPC::Message::kHeaderSize + message.payload_size());
      Check(std::string_view(message.data(), message.size()) == model.messages[delivered]);
      ++delivered;
    });
    // Every message completed by this read has been delivered.
    const std::size_t expected_delivered = static_cast<std::size_t>(
        std::upper_bound(model.ends.begin(), model.ends.end(), read_end) - model.ends.begin());
    Check(delivered == expected_delivered);
    if (!ok) {
      Check(model.refused_at && *model.refused_at >= offset && *model.refused_at < read_end);
      Check(framer.failed() && framer.buffered_size() == 0);
      refused = true;
      break;
    }
    Check(!model.refused_at || *model.refused_at >= read_end);
    const std::size_t last_end = delivered > 0 ? model.ends[delivered - 1] : 0;
    Check(framer.buffered_size() == read_end - last_end);
    Check(framer.buffered_size() < limit);
    offset = read_end;
  }
  Check(refused == model.refused_at.has_value());
  Check(delivered == model.messages.size());
  if (refused) {
    bool called = false;
    Check(
        !framer.Consume(stream.data(), stream.size(), [&](const IPC::Message&) { called = true; }));
    Check(!called);
  }
  return 0;
}
