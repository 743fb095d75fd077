/*
 * Checks that MessageFramer rebuilds whole messages, in order, from a byte stream cut at any
 * point. It buffers only a message that spans reads, enforces a size limit that counts the 16-byte
 * header as soon as the size field is complete, and stays failed after a refusal. FeedInPieces
 * drives Consume with freshly allocated pieces, so the tests can tell which messages were copied.
 */
#include "ipc/message_framer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace IPC {
namespace {

// Writes the four header words in host byte order: payload size, routing id 5, the type, and flags
// 2.
std::string Header(std::uint32_t payload_size, std::uint32_t type = 0x20007) {
  const std::uint32_t fields[] = {payload_size, 5, type, 2};
  return std::string(reinterpret_cast<const char*>(fields), sizeof(fields));
}

std::string MessageOf(std::uint32_t type, std::size_t payload_size) {
  std::string payload(payload_size, '\0');
  // Letters cycling from a to z make any shifted or dropped byte show up in the comparison.
  for (std::size_t i = 0; i < payload_size; ++i) payload[i] = static_cast<char>('a' + i % 26);
  return Header(static_cast<std::uint32_t>(payload_size), type) + payload;
}

// Feeds stream in pieces of the given lengths (the last one repeats), each from a buffer of its
// own exact size.
struct Feed {
  std::vector<std::string> messages;
  std::vector<bool> in_place;  // whether each view pointed into the piece being consumed
  bool ok = true;
};

Feed FeedInPieces(MessageFramer& framer, const std::string& stream,
                  const std::vector<std::size_t>& pieces) {
  Feed feed;
  std::size_t offset = 0;
  std::size_t index = 0;
  while (offset < stream.size() && feed.ok) {
    // Past the end of pieces the last length repeats, and each length is trimmed to what is left;
    // for example, {3, 4096} gives 3, then 4096, 4096 and so on.
    const std::size_t length =
        std::min(pieces[std::min(index++, pieces.size() - 1)], stream.size() - offset);
    // A fresh allocation of exactly this piece lets in_place tell a view into it from a copy. The
    // piece is freed once Consume returns, so the callback copies each message out at once.
    const auto piece = std::make_unique<char[]>(length);
    std::memcpy(piece.get(), stream.data() + offset, length);
    feed.ok = framer.Consume(piece.get(), length, [&](const Message& m) {
      feed.messages.emplace_back(m.data(), m.size());
      feed.in_place.push_back(m.data() >= piece.get() && m.data() < piece.get() + length);
    });
    offset += length;
  }
  return feed;
}

TEST(MessageFramerTest, MessagesComeOutWholeAndInOrderHoweverTheStreamIsCut) {
  const std::vector<std::string> sent = {MessageOf(0x10000, 0), MessageOf(0x10001, 7),
                                         MessageOf(0x10002, 5000), MessageOf(0x10003, 3)};
  std::string stream;
  for (const std::string& m : sent) stream += m;
  struct Case {
    const char* name;
    std::vector<std::size_t> pieces;
  };
  // The four messages are 16, 23, 5016 and 19 bytes long. 38 is 16 + 23 - 1, so the first read
  // stops one byte before the second message ends.
  const Case cases[] = {
      {"all at once", {stream.size()}},
      {"byte by byte", {1}},
      {"size field cut after 3 bytes", {3, 4096}},
      {"header cut after 10 bytes", {10, 4096}},
      {"one read per message", {16, 23, 5016, 19}},
      {"reads of the channel's size", {4096}},
      {"a read ending one byte short of a message", {38, 4096}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageFramer framer;
    const Feed feed = FeedInPieces(framer, stream, c.pieces);
    EXPECT_TRUE(feed.ok);
    EXPECT_EQ(feed.messages, sent);
    EXPECT_EQ(framer.buffered_size(), 0u);
  }
}

TEST(MessageFramerTest, OnlyTheMessageSpanningReadsIsBuffered) {
  // The first read ends inside a 100-byte message; the second completes it and carries two more.
  const std::string stream = MessageOf(1, 84) + MessageOf(2, 0) + MessageOf(3, 4);
  MessageFramer framer;
  const Feed feed = FeedInPieces(framer, stream, {50, stream.size()});
  ASSERT_TRUE(feed.ok);
  ASSERT_EQ(feed.messages.size(), 3u);
  // The first message had to be copied together from two reads; the other two are handed out
  // straight from the second read.
  EXPECT_EQ(feed.in_place, (std::vector<bool>{false, true, true}));
}

TEST(MessageFramerTest, TheSizeLimitCountsTheHeaderAndHoldsAsSoonAsTheSizeIsKnown) {
  constexpr std::size_t kMax = MessageFramer::kMaximumMessageSize;
  struct Case {
    const char* name;
    std::uint32_t payload_size;
    std::vector<std::size_t> pieces;
    bool accepted;
  };
  // A payload of kMax - 16 makes exactly kMax bytes with the header. 0xFFFFFFF0 plus 16 would wrap
  // to 0 in 32-bit arithmetic, yet it must still be refused.
  const Case cases[] = {
      {"exactly the limit", kMax - 16, {4096}, true},
      {"one byte over", kMax - 15, {4096}, false},
      {"one byte over, size field in two reads", kMax - 15, {2, 2}, false},
      {"the largest size field", 0xFFFFFFFF, {4096}, false},
      {"a wrapping size field, in one byte reads", 0xFFFFFFF0, {1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageFramer framer;
    const Feed feed =
        FeedInPieces(framer, Header(c.payload_size) + std::string(100, 'x'), c.pieces);
    EXPECT_EQ(feed.ok, c.accepted);
    EXPECT_TRUE(feed.messages.empty());
    // Nothing of a refused message is kept; an accepted one keeps what arrived of it.
    EXPECT_EQ(framer.buffered_size(), c.accepted ? 116u : 0u);
    EXPECT_EQ(framer.failed(), !c.accepted);
  }
}

TEST(MessageFramerTest, ARefusedStreamStaysRefusedAndMessagesBeforeTheRefusalAreDelivered) {
  // With a 64-byte limit the first message is exactly 64 bytes long and the second is 65.
  MessageFramer framer(64);
  const std::string stream = MessageOf(1, 48) + MessageOf(2, 49);
  const Feed feed = FeedInPieces(framer, stream, {stream.size()});
  EXPECT_FALSE(feed.ok);
  EXPECT_EQ(feed.messages, std::vector<std::string>{MessageOf(1, 48)});
  const std::string next = MessageOf(3, 0);
  bool called = false;
  // After a refusal, Consume keeps returning false and delivers nothing, even for a well-formed
  // message.
  EXPECT_FALSE(framer.Consume(next.data(), next.size(), [&](const Message&) { called = true; }));
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace IPC
