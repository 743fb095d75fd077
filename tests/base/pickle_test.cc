/*
 * Checks the Pickle byte layout through IPC::Message. A message has a 16-byte header whose first
 * word is the payload size, and items are padded to 4-byte boundaries. The file also covers
 * capacity growth, reading back what was written, and how PickleIterator, the wrapping constructor
 * and FindNext treat truncated or inconsistent bytes. Sent messages are built from a routing id
 * and type; received bytes are wrapped read-only through the (data, size) constructor; copies own
 * their bytes.
 */
#include "base/pickle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ipc/ipc_message.h"

namespace base {
namespace {

std::vector<unsigned char> Bytes(const Pickle& p) {
  return std::vector<unsigned char>(p.data(), p.data() + p.size());
}

TEST(PickleTest, ItemsAreAlignedAndPayloadSizeExcludesTrailingPadding) {
  struct Case {
    const char* name;
    void (*write)(IPC::Message&);
    std::size_t payload_size;
  };
  // payload_size ends at the last byte written, but the next item starts on a 4-byte boundary.
  // "abc" is a 4-byte length plus 3 = 7; an int after it starts at 8 and ends at 12. A wide string
  // is 4 plus 2 per unit, so "x" is 6 and "xy" is 8. An empty blob is just its length word.
  const Case cases[] = {
      {"no parameters", [](IPC::Message&) {}, 0},
      {"3-byte string", [](IPC::Message& m) { m.WriteString("abc"); }, 7},
      {"3-byte string then int",
       [](IPC::Message& m) {
         m.WriteString("abc");
         m.WriteInt(5);
       },
       12},
      {"1-unit wide string", [](IPC::Message& m) { m.WriteWString(u"x"); }, 6},
      {"2-unit wide string", [](IPC::Message& m) { m.WriteWString(u"xy"); }, 8},
      {"int64", [](IPC::Message& m) { m.WriteInt64(-2); }, 8},
      {"empty blob", [](IPC::Message& m) { m.WriteData("", 0); }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IPC::Message m(1, 2);
    c.write(m);
    EXPECT_EQ(m.payload_size(), c.payload_size);
    EXPECT_EQ(m.size(), 16 + c.payload_size);
  }
}

TEST(PickleTest, PaddingBeforeAFollowingItemIsZero) {
  IPC::Message m(1, 2);
  m.WriteString("abc");
  m.WriteInt(0x01020304);
  // The header's first word holds the payload size, 12. The byte after "abc" must be zero, not
  // leftover buffer contents, so identical messages give identical bytes.
  const std::vector<unsigned char> expected = {12, 0, 0, 0, 1,   0,   0,   0,
                                               2,  0, 0, 0, 2,   0,   0,   0,  // header
                                               3,  0, 0, 0, 'a', 'b', 'c', 0,  // string, padded
                                               4,  3, 2, 1};
  EXPECT_EQ(Bytes(m), expected);
}

// Capacity counts the 16-byte header, so 48 payload bytes fit in 64. The thirteenth int needs 52
// and doubles capacity to 128. For the large string, doubling would give only 256, so the needed
// size is used instead.
TEST(PickleTest, FreshMessageHolds48PayloadBytesThenGrowsTo128) {
  IPC::Message m(1, 2);
  EXPECT_EQ(m.capacity(), 64);
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(m.WriteInt(i));
  EXPECT_EQ(m.payload_size(), 48u);
  EXPECT_EQ(m.capacity(), 64);
  ASSERT_TRUE(m.WriteInt(12));
  EXPECT_EQ(m.capacity(), 128);
  // A large item grows straight to the size it needs, rounded up to 64.
  std::string big(1000, 'z');
  ASSERT_TRUE(m.WriteString(big));
  EXPECT_EQ(m.capacity(), 1088);  // 16 + 52 + 4 + 1000 = 1072 -> 1088
}

TEST(PickleTest, ReadsWhatWasWritten) {
  IPC::Message m(7, 0x20001);
  m.WriteInt(-5);
  m.WriteBool(true);
  m.WriteUInt32(0xFFFFFFFFu);
  m.WriteInt64(0x123456789ABCDEF0LL);
  m.WriteString("hello");
  m.WriteWString(u"w\u00e9");
  m.WriteData("\x00\x01\x02", 3);
  // Reads must come in the order and types of the writes; once all seven items are read, another
  // ReadInt fails.
  PickleIterator it(m);
  int i = 0;
  bool b = false;
  std::uint32_t u = 0;
  std::int64_t l = 0;
  std::string s;
  std::u16string w;
  const char* data = nullptr;
  int length = 0;
  ASSERT_TRUE(it.ReadInt(&i));
  ASSERT_TRUE(it.ReadBool(&b));
  ASSERT_TRUE(it.ReadUInt32(&u));
  ASSERT_TRUE(it.ReadInt64(&l));
  ASSERT_TRUE(it.ReadString(&s));
  ASSERT_TRUE(it.ReadWString(&w));
  ASSERT_TRUE(it.ReadData(&data, &length));
  EXPECT_EQ(i, -5);
  EXPECT_TRUE(b);
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_EQ(l, 0x123456789ABCDEF0LL);
  EXPECT_EQ(s, "hello");
  EXPECT_EQ(w, u"w\u00e9");
  ASSERT_EQ(length, 3);
  EXPECT_EQ(std::memcmp(data, "\x00\x01\x02", 3), 0);
  EXPECT_FALSE(it.ReadInt(&i));
}

// Builds a received message from raw payload words.
std::vector<char> Wire(const std::vector<unsigned char>& payload) {
  // Only the header's size word is filled, in host byte order; the other 12 header bytes stay
  // zero.
  std::vector<char> bytes(16 + payload.size());
  const std::uint32_t size = static_cast<std::uint32_t>(payload.size());
  std::memcpy(bytes.data(), &size, 4);
  std::memcpy(bytes.data() + 16, payload.data(), payload.size());
  return bytes;
}

TEST(PickleTest, MalformedReadsFailWithoutTouchingTheOutput) {
  struct Case {
    const char* name;
    std::vector<unsigned char> payload;
    bool (*read)(PickleIterator&);
  };
  // Each lambda returns true if the read succeeded or changed its output, so one EXPECT_FALSE
  // checks both. Wide lengths of -1 and 0x40000000 must be refused rather than doubled into a
  // wrong byte count. 0x7FFFFFFF as a blob length would run the read position past any real
  // buffer.
  const Case cases[] = {
      {"wide length -1",
       {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 'b', 0},
       [](PickleIterator& it) {
         std::u16string w = u"keep";
         return it.ReadWString(&w) || w != u"keep";
       }},
      {"wide length 0x40000000",
       {0, 0, 0, 0x40, 'a', 0, 'b', 0},
       [](PickleIterator& it) {
         std::u16string w = u"keep";
         return it.ReadWString(&w) || w != u"keep";
       }},
      {"int with 3 bytes left",
       {1, 2, 3},
       [](PickleIterator& it) {
         int i = 42;
         return it.ReadInt(&i) || i != 42;
       }},
      {"string longer than payload",
       {9, 0, 0, 0, 'a', 'b'},
       [](PickleIterator& it) {
         std::string s = "keep";
         return it.ReadString(&s) || s != "keep";
       }},
      {"negative string length",
       {0xFE, 0xFF, 0xFF, 0xFF},
       [](PickleIterator& it) {
         std::string s = "keep";
         return it.ReadString(&s) || s != "keep";
       }},
      {"blob wrapping the address space",
       {0xFF, 0xFF, 0xFF, 0x7F},
       [](PickleIterator& it) {
         const char* data = "x";
         int length = 7;
         return it.ReadData(&data, &length) || data != nullptr || length != 7;
       }},
      {"int64 with 4 bytes left",
       {1, 2, 3, 4},
       [](PickleIterator& it) {
         std::int64_t l = 9;
         return it.ReadInt64(&l) || l != 9;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<char> bytes = Wire(c.payload);
    IPC::Message m(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_TRUE(m.is_valid());
    PickleIterator it(m);
    EXPECT_FALSE(c.read(it));
    // A failed read does not move the iterator: the first word still reads.
    if (c.payload.size() >= 4) {
      int first;
      EXPECT_TRUE(it.ReadInt(&first));
    }
  }
}

TEST(PickleTest, BoolReadsAnyNonZeroAsTrue) {
  // Each bool takes a whole 4-byte word: 2 reads as true, then 0 as false.
  const std::vector<char> bytes = Wire({2, 0, 0, 0, 0, 0, 0, 0});
  IPC::Message m(bytes.data(), static_cast<int>(bytes.size()));
  PickleIterator it(m);
  bool b = false;
  ASSERT_TRUE(it.ReadBool(&b));
  EXPECT_TRUE(b);
  ASSERT_TRUE(it.ReadBool(&b));
  EXPECT_FALSE(b);
}

TEST(PickleTest, ReadingPastAnUnalignedLastItemFails) {
  IPC::Message m(1, 2);
  m.WriteString("abc");  // payload 7: the iterator ends at 8, past the payload
  PickleIterator it(m);
  std::string s;
  ASSERT_TRUE(it.ReadString(&s));
  const char* data = nullptr;
  // Even a zero-byte read fails once the position is past the payload, and RemainingBytes reports
  // 0 rather than a wrapped difference.
  EXPECT_FALSE(it.ReadBytes(&data, 0));
  EXPECT_EQ(it.RemainingBytes(), 0u);
}

TEST(PickleTest, WrappingInconsistentBytesGivesAnEmptyPickle) {
  struct Case {
    const char* name;
    std::vector<char> bytes;
  };
  // Two bytes, a size word claiming 100 bytes that are not there, and 7 bytes (not a multiple of
  // 4) all give an empty pickle whose reads fail.
  const Case cases[] = {
      {"shorter than the size field", {1, 0}},
      {"payload larger than the bytes", {100, 0, 0, 0, 0, 0, 0, 0}},
      {"unaligned header", {1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pickle p(c.bytes.data(), static_cast<int>(c.bytes.size()));
    PickleIterator it(p);
    int i;
    EXPECT_FALSE(it.ReadInt(&i));
    EXPECT_EQ(p.payload_size(), 0u);
  }
}

// 90 bytes round up to a capacity of 128. Routing id and type come back from the copied header.
TEST(PickleTest, CopyOwnsItsBytesWithCapacityRoundedTo64) {
  IPC::Message m(3, 4);
  m.WriteString(std::string(70, 'q'));  // 16 + 74 = 90 bytes
  const std::vector<char> wire(m.data(), m.data() + m.size());
  IPC::Message wrapped(wire.data(), static_cast<int>(wire.size()));
  EXPECT_TRUE(wrapped.is_read_only());
  IPC::Message copy(wrapped);
  EXPECT_FALSE(copy.is_read_only());
  EXPECT_EQ(copy.capacity(), 128);
  EXPECT_EQ(Bytes(copy), Bytes(m));
  EXPECT_EQ(copy.routing_id(), 3);
  EXPECT_EQ(copy.type(), 4u);
  // The copy can grow.
  EXPECT_TRUE(copy.WriteInt(1));
}

TEST(PickleTest, FindNextNeedsTheWholeMessage) {
  IPC::Message m(1, 2);
  m.WriteString("abcdef");
  const char* begin = m.data();
  const std::size_t total = m.size();
  struct Case {
    std::size_t available;
    bool complete;
  };
  // A message counts as complete only when its whole header and payload are present; 16 bytes is
  // the header alone. With extra bytes after it, FindNext returns the end of the first message.
  const Case cases[] = {{0, false},         {3, false},    {15, false},      {16, false},
                        {total - 1, false}, {total, true}, {total + 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.available);
    std::vector<char> bytes(begin, begin + std::min(c.available, total));
    bytes.resize(c.available, 0);
    const char* end = IPC::Message::FindNext(bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(end != nullptr, c.complete);
    if (end) {
      EXPECT_EQ(static_cast<std::size_t>(end - bytes.data()), total);
    }
  }
  // A payload size near 4 GiB never wraps into "complete".
  const std::vector<char> huge = {char(0xF8), char(0xFF), char(0xFF), char(0xFF), 0, 0, 0, 0,
                                  0,          0,          0,          0,          0, 0, 0, 0};
  // The size word is 0xFFFFFFF8. Added to the 16-byte header in 32-bit arithmetic it would wrap to
  // 8, which the 16 available bytes would seem to cover.
  EXPECT_EQ(IPC::Message::FindNext(huge.data(), huge.data() + huge.size()), nullptr);
}

TEST(PickleDeathTest, WritingIntoAWrappedMessageStopsTheProcess) {
  IPC::Message m(3, 4);
  m.WriteInt(1);
  const std::vector<char> wire(m.data(), m.data() + m.size());
  // Even a write that would fit the wrapped bytes must not land in a buffer the pickle does not
  // own.
  IPC::Message wrapped(wire.data(), static_cast<int>(wire.size()));
  // A capacity of -1, kCapacityReadOnly, marks a wrapped pickle, so any write fails the check.
  EXPECT_DEATH(wrapped.WriteInt(2), "Check failed: capacity_ != kCapacityReadOnly \\(-1 vs. -1\\)");
}

}  // namespace
}  // namespace base
