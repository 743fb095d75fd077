/*
 * Tests synchronous IPC messages: how ids are handed out, the request's bytes on the wire, reply
 * generation and matching, and how reply values reach the sender's own variables. A request is
 * built with references to the caller's variables, and TakeReplyDeserializer hands out the reader
 * that later writes into them. The peer side reads the request with ReadSendParam or Dispatch,
 * builds an answer with GenerateReply, which puts the request's id first, then appends values with
 * WriteReplyParams. Wire builds expected bytes and ReceivedMessage turns bytes back into a
 * message, so replies are checked as they would arrive.
 */
#include "ipc/ipc_sync_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "ipc/ipc_param_deserializer.h"
#include "ipc/messages/view_host_messages.h"
#include "tests/ipc/wire.h"

namespace {

using tessel_test::BytesOf;
using tessel_test::ReceivedMessage;
using tessel_test::Wire;

// Built during static initialisation, before any test runs: the first synchronous message of the
// process.
base::FilePath g_first_path;
const int g_first_id = ViewHostMsg_GetProfilePath(g_first_path).id();

// Holds only if no other synchronous message was built before g_first_id was initialised.
TEST(SyncMessageTest, FirstMessageIdOfTheProcessIsZero) { EXPECT_EQ(g_first_id, 0); }

TEST(SyncMessageTest, IdsIncreaseByOneOnAThread) {
  base::FilePath path;
  std::vector<int> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(ViewHostMsg_GetProfilePath(path).id());
  // Only neighbouring ids are compared, so the starting value does not matter; a skipped or
  // repeated id on one thread fails.
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1);
}

TEST(SyncMessageTest, IdsAreUniqueAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  std::vector<std::vector<int>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread appends only to its own ids[t], so the vectors need no lock; they are read only
    // after every join.
    threads.emplace_back([&ids, t] {
      bool visited = false;
      for (int i = 0; i < kPerThread; ++i) {
        ids[t].push_back(ViewHostMsg_QueryVisitedLink(GURL("http://a/"), visited).id());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<int> all;
  for (const std::vector<int>& own : ids) {
    // Sorted per thread shows that a thread's ids rise; the set below shows that no id went to two
    // threads.
    EXPECT_TRUE(std::is_sorted(own.begin(), own.end()));
    all.insert(own.begin(), own.end());
  }
  // Any id handed out twice shrinks the set below 8000 entries.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

// The host's first request: routing -2, type 0x200FF, flags 0x26, the id as the only item.
TEST(SyncMessageTest, ProfilePathRequestBytes) {
  base::FilePath path;
  const ViewHostMsg_GetProfilePath request(path);
  EXPECT_TRUE(request.is_sync());
  EXPECT_TRUE(request.should_unblock());
  // The payload holds nothing but the id, even though the request refers to a path variable.
  EXPECT_EQ(BytesOf(request), Wire().Int(request.id()).Message(-2, 0x200FF, 0x26));
  int id = -1;
  ASSERT_TRUE(IPC::SyncMessage::ReadMessageId(request, &id));
  EXPECT_EQ(id, request.id());
}

TEST(SyncMessageTest, ReplyValuesReachTheSendersVariables) {
  std::int32_t routing_id = -2;
  std::int64_t cookie = 0;
  ViewHostMsg_CreateWindow request(ViewHostMsg_CreateWindow_Params{5, false, 0, 77, u""},
                                   routing_id, cookie);
  std::unique_ptr<IPC::MessageReplyDeserializer> reader = request.TakeReplyDeserializer();
  ASSERT_NE(reader, nullptr);
  // The reader can be taken only once; a second call returns null.
  EXPECT_EQ(request.TakeReplyDeserializer(), nullptr);

  // The peer reads the request and answers it.
  ViewHostMsg_CreateWindow::SendParam sent;
  ASSERT_TRUE(ViewHostMsg_CreateWindow::ReadSendParam(request, &sent));
  EXPECT_EQ(std::get<0>(sent).opener_id, 5);
  EXPECT_EQ(std::get<0>(sent).creation_cookie, 77);
  std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(request);
  ASSERT_NE(reply, nullptr);
  // 0x100000002 has set bits in both 32-bit halves, so a value cut to 32 bits would read back as 2
  // and fail below.
  ViewHostMsg_CreateWindow::WriteReplyParams(reply.get(), 12, std::int64_t{0x100000002});
  EXPECT_EQ(BytesOf(*reply),
            Wire().Int(request.id()).Int(12).Int64(0x100000002).Message(0x7FFFFFFF, 0x20000, 0x0A));

  // The reply goes through its bytes, so the reader sees it as received from the pipe.
  const ReceivedMessage received(BytesOf(*reply));
  const IPC::Message in = received.message();
  EXPECT_TRUE(IPC::SyncMessage::IsMessageReplyTo(in, request.id()));
  EXPECT_TRUE(reader->SerializeOutputParameters(in));
  EXPECT_EQ(routing_id, 12);
  EXPECT_EQ(cookie, 0x100000002);
}

TEST(SyncMessageTest, ReplyErrorLeavesTheVariablesUntouched) {
  std::string cookies = "before";
  const GURL url("http://example.com/");
  ViewHostMsg_GetCookies request(url, url, false, cookies);
  std::unique_ptr<IPC::MessageReplyDeserializer> reader = request.TakeReplyDeserializer();
  std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(request);
  ViewHostMsg_GetCookies::WriteReplyParams(reply.get(), std::string("a=b"));
  // The error bit is set after "a=b" is written, so the failure comes from the bit, not from a
  // missing value.
  reply->set_reply_error();
  EXPECT_TRUE(IPC::SyncMessage::IsMessageReplyTo(*reply, request.id()));
  EXPECT_FALSE(reader->SerializeOutputParameters(*reply));
  EXPECT_EQ(cookies, "before");
}

// Values before the failing one are written; the failing one and those after keep their values.
TEST(SyncMessageTest, FailedReplyReadWritesUpToTheFailingValue) {
  struct Case {
    const char* name;
    Wire values;
    bool result;
    bool first;
    bool second;
  };
  const Case cases[] = {
      {"both", Wire().Bool(true).Bool(true), true, true, true},
      {"second missing", Wire().Bool(true), false, true, false},
      {"none", Wire(), false, false, false},
  };
  // In "second missing", the first bool is written as true and the second stays false while the
  // read returns false.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool first = false, second = false;
    ViewHostMsg_QueryState request(3, first, second);
    std::unique_ptr<IPC::MessageReplyDeserializer> reader = request.TakeReplyDeserializer();
    Wire payload;
    payload.Int(request.id()).Append(c.values);
    const ReceivedMessage reply(payload.Message(3, 0x20103, 0x0A));
    EXPECT_EQ(reader->SerializeOutputParameters(reply.message()), c.result);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }

  gfx::Rect rect(1, 1, 1, 1);
  ViewHostMsg_GetWindowRect request(3, 0x10, rect);
  std::unique_ptr<IPC::MessageReplyDeserializer> reader = request.TakeReplyDeserializer();
  // Three ints after the id are too few for the rect, and the rect keeps its old value: a rect is
  // written whole or not at all.
  const ReceivedMessage short_rect(
      Wire().Int(request.id()).Int(5).Int(6).Int(7).Message(3, 0x20025, 0x0A));
  EXPECT_FALSE(reader->SerializeOutputParameters(short_rect.message()));
  EXPECT_EQ(rect, gfx::Rect(1, 1, 1, 1));
}

TEST(SyncMessageTest, ReplyMatching) {
  base::FilePath path;
  const ViewHostMsg_GetProfilePath request(path);
  const int id = request.id();
  struct Case {
    const char* name;
    tessel_test::Bytes bytes;
    bool matches;
  };
  // "any type" shows that matching ignores routing id and type and looks only at the flags and the
  // leading id.
  const Case cases[] = {
      {"reply with the id", Wire().Int(id).Message(-2, 0x200FF, 0x0A), true},
      {"reply error with the id", Wire().Int(id).Message(-2, 0x200FF, 0x1A), true},
      {"any type", Wire().Int(id).Message(7, 0xFFFFFFF0, 0x08), true},
      {"other id", Wire().Int(id + 1).Message(-2, 0x200FF, 0x0A), false},
      {"no reply bit", Wire().Int(id).Message(-2, 0x200FF, 0x26), false},
      {"no id", Wire().Message(-2, 0x200FF, 0x0A), false},
      {"3-byte payload", Wire().Raw({1, 2, 3}).Message(-2, 0x200FF, 0x0A), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReceivedMessage received(c.bytes);
    EXPECT_EQ(IPC::SyncMessage::IsMessageReplyTo(received.message(), id), c.matches);
  }
}

TEST(SyncMessageTest, ReplyWithoutIdReadsNothing) {
  std::string cookies = "kept";
  const GURL url("http://example.com/");
  ViewHostMsg_GetCookies request(url, url, false, cookies);
  std::unique_ptr<IPC::MessageReplyDeserializer> reader = request.TakeReplyDeserializer();
  const ReceivedMessage empty(Wire().Message(-2, 0x2002E, 0x0A));
  EXPECT_FALSE(reader->SerializeOutputParameters(empty.message()));
  EXPECT_EQ(cookies, "kept");
  // With no id in the payload there is nothing to echo, and GenerateReply returns null.
  EXPECT_EQ(IPC::SyncMessage::GenerateReply(empty.message()), nullptr);
}

TEST(SyncMessageTest, PeerDispatchReadsTheRequestAfterItsId) {
  bool visited = false;
  const ViewHostMsg_QueryVisitedLink request(GURL("http://example.com/v"), visited);
  std::string seen;
  // Dispatch skips the leading id, reads the URL, passes it to the callback and returns true once
  // the read succeeds.
  EXPECT_TRUE(ViewHostMsg_QueryVisitedLink::Dispatch(
      request, [&](const GURL& url) { seen = url.possibly_invalid_spec(); }));
  EXPECT_EQ(seen, GURL("http://example.com/v").possibly_invalid_spec());
}

}  // namespace
