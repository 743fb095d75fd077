/*
 * Checks IPC::Message's byte layout: a header of four little-endian 32-bit words (payload size,
 * routing id, type, flags) followed by the payload. The tests also check that each flag setter
 * adds only its own bit to the flags word, which already holds the priority value, and that a
 * message can be read in place from bytes at an unaligned address.
 */
#include "ipc/ipc_message.h"

#include <gtest/gtest.h>

#include <vector>

namespace IPC {
namespace {

TEST(MessageTest, HeaderLayoutIsLittleEndianFields) {
  Message m(-2, 0xFFFF);
  m.WriteInt(0x1234);
  // One int gives a 4-byte payload, -2 appears in two's complement, and a fresh flags word holds
  // only the normal priority value 2.
  const std::vector<unsigned char> expected = {4,    0,    0,    0,     // payload size
                                               0xFE, 0xFF, 0xFF, 0xFF,  // routing -2
                                               0xFF, 0xFF, 0,    0,     // type 0xFFFF
                                               2,    0,    0,    0,     // normal priority
                                               0x34, 0x12, 0,    0};
  EXPECT_EQ(std::vector<unsigned char>(m.data(), m.data() + m.size()), expected);
}

TEST(MessageTest, FlagBits) {
  struct Case {
    const char* name;
    void (*set)(Message&);
    bool (Message::*get)() const noexcept;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"sync", [](Message& m) { m.set_sync(); }, &Message::is_sync, 0x06},
      {"reply", [](Message& m) { m.set_reply(); }, &Message::is_reply, 0x0A},
      {"reply error", [](Message& m) { m.set_reply_error(); }, &Message::is_reply_error, 0x12},
      {"unblock", [](Message& m) { m.set_unblock(true); }, &Message::should_unblock, 0x22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Message m(MSG_ROUTING_CONTROL, 0x10000);
    EXPECT_FALSE((m.*c.get)());
    c.set(m);
    EXPECT_TRUE((m.*c.get)());
    // Each expected value is the flag's bit plus priority 2; for example, sync is 0x04 | 0x02 =
    // 0x06.
    EXPECT_EQ(m.flags(), c.flags);
    EXPECT_EQ(m.priority(), Message::PRIORITY_NORMAL);
  }
  Message m(1, 1);
  m.set_unblock(true);
  // Clearing unblock removes its 0x20 bit again and leaves the priority value untouched.
  m.set_unblock(false);
  EXPECT_EQ(m.flags(), 2u);
}

TEST(MessageTest, WrapsAMessageAtAnyByteOffset) {
  Message m(5, 0x20007);
  m.WriteString("abc");
  // Three filler bytes put the header at an offset that is not a multiple of four.
  std::vector<char> stream(3, 'x');
  stream.insert(stream.end(), m.data(), m.data() + m.size());
  Message wrapped(stream.data() + 3, static_cast<int>(m.size()));
  ASSERT_TRUE(wrapped.is_valid());
  EXPECT_EQ(wrapped.routing_id(), 5);
  EXPECT_EQ(wrapped.type(), 0x20007u);
  base::PickleIterator it(wrapped);
  std::string s;
  ASSERT_TRUE(it.ReadString(&s));
  EXPECT_EQ(s, "abc");
}

}  // namespace
}  // namespace IPC
