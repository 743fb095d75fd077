/*
 * Tests DecodeFields and BuildBrowserMessage, mostly by round trip: a message is built, decoded
 * into named string fields, and looked up with MessageFields::Find. Find accepts a bare field name
 * that only one field has, or a numbered path such as "1.page_id" or "1.2" that counts parameters
 * and list elements from 1. It also accepts the header names name, routing, type, flags and id.
 * The builder turns words into parameter values, can cut a record after a field, and reports
 * refusals through its error string.
 */
#include "tools/browser_sim/message_fields.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ipc/ipc_sync_message.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/messages/view_messages.h"
#include "tools/browser_sim/message_builder.h"

namespace {

using browser_sim::BuildBrowserMessage;
using browser_sim::DecodeFields;
using browser_sim::MessageFields;

// Fields of the navigate record are found both bare and under parameter number 1. field5 has no
// name and is a list with count 0. "age_id" finds nothing even though "page_id" ends with it,
// because paths match only whole segments.
TEST(MessageFieldsTest, FlattensParametersAndRecords) {
  ViewHostMsg_FrameNavigate_Params params;
  params.page_id = 3;
  params.url = GURL("http://h/a");
  params.transition = 1;
  params.mime_type = "text/html";
  params.status_code = 200;
  const MessageFields fields = DecodeFields(ViewHostMsg_FrameNavigate(5, params));
  EXPECT_TRUE(fields.decoded);
  EXPECT_EQ(fields.name, "ViewHostMsg_FrameNavigate");
  struct Row {
    const char* field;
    std::optional<std::string> value;
  };
  const Row rows[] = {
      {"name", "ViewHostMsg_FrameNavigate"},
      {"routing", "5"},
      {"type", "0x2000b"},
      {"flags", "0x2"},
      {"page_id", "3"},
      {"1.page_id", "3"},
      {"url", "http://h/a"},
      {"transition", "1"},
      {"mime_type", "text/html"},
      {"status_code", "200"},
      {"field5.count", "0"},
      {"id", std::nullopt},  // asynchronous: no message id
      {"nosuch", std::nullopt},
      {"age_id", std::nullopt},  // only whole path segments match
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.field);
    EXPECT_EQ(fields.Find(row.field), row.value);
  }
}

TEST(MessageFieldsTest, NumbersTopLevelParametersAndListElements) {
  // 9 and "backforward" are numbered 1 and 2, so the leading 2 is not counted as a parameter.
  const MessageFields state = DecodeFields(ViewHostMsg_UpdateState(2, 9, "backforward"));
  EXPECT_EQ(state.Find("1"), "9");
  EXPECT_EQ(state.Find("2"), "backforward");

  const MessageFields title = DecodeFields(ViewHostMsg_UpdateTitle(2, 9, u"T\u00e9l\u00e9"));
  EXPECT_EQ(title.Find("2"), "T\xc3\xa9l\xc3\xa9");  // UTF-8

  // A list parameter exposes its length as ".count" and its elements by 1-based index, so "1.2" is
  // the second host.
  const MessageFields prefetch =
      DecodeFields(ViewHostMsg_DnsPrefetch(std::vector<std::string>{"a.com", "b.com"}));
  EXPECT_EQ(prefetch.Find("1.count"), "2");
  EXPECT_EQ(prefetch.Find("1.2"), "b.com");

  // The two rectangles of ViewMsg_ResizeView both have an "x": the bare name is ambiguous.
  const MessageFields resize =
      DecodeFields(ViewMsg_ResizeView(1, gfx::Size(640, 480), gfx::Rect(1, 2, 3, 4)));
  // width exists in both the gfx::Size and the gfx::Rect, so the bare name gives nullopt and a
  // numbered prefix is needed to pick one.
  EXPECT_EQ(resize.Find("width"), std::nullopt);
  EXPECT_EQ(resize.Find("1.width"), "640");
  EXPECT_EQ(resize.Find("2.x"), "1");
}

// A synchronous request exposes its message id as "id". Its reply, made by GenerateReply, decodes
// under the same type, with reply values numbered from 1.
TEST(MessageFieldsTest, SynchronousRequestsAndReplies) {
  base::FilePath path;
  const ViewHostMsg_GetProfilePath request(path);
  const MessageFields fields = DecodeFields(request);
  EXPECT_EQ(fields.Find("id"), std::to_string(request.id()));
  EXPECT_EQ(fields.Find("flags"), "0x26");  // normal priority, synchronous, unblock

  std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(request);
  ViewHostMsg_GetProfilePath::WriteReplyParams(reply.get(), base::FilePath(u"C:\\p"));
  const MessageFields reply_fields = DecodeFields(*reply);
  EXPECT_TRUE(reply_fields.decoded);
  EXPECT_EQ(reply_fields.Find("flags"), "0xa");  // normal priority, reply
  EXPECT_EQ(reply_fields.Find("1"), "C:\\p");
}

// An unknown type gives decoded false and an empty name. A known type whose payload is too short
// keeps its name but yields no fields.
TEST(MessageFieldsTest, UnknownAndMalformedMessagesDoNotDecode) {
  IPC::Message unknown(1, 0x1FFFF);
  unknown.WriteInt(1);
  EXPECT_FALSE(DecodeFields(unknown).decoded);
  EXPECT_EQ(DecodeFields(unknown).name, "");

  IPC::Message short_create(IPC::MSG_ROUTING_CONTROL, ViewMsg_CreateView::ID);
  short_create.WriteInt(1);
  const MessageFields fields = DecodeFields(short_create);
  EXPECT_EQ(fields.name, "ViewMsg_CreateView");
  EXPECT_FALSE(fields.decoded);
  EXPECT_EQ(fields.Find("routing_id"), std::nullopt);
}

// Each row is built for routing id 7 with no cut, then decoded. The expected field shows how a
// word was read: "0x10" as 16, "640x480" as a size, "1,2,3x4" as x,y,width x height, FIELD=VALUE
// for record fields with unset ones left 0, and spaced hex digits as raw bytes (8 here).
TEST(MessageBuilderTest, BuildsBrowserMessagesFromWords) {
  struct Row {
    const char* name;
    std::vector<std::string> values;
    const char* field;
    const char* value;
  };
  const Row rows[] = {
      {"ViewMsg_SetFocus", {"true"}, "1", "true"},
      {"ViewMsg_Zoom", {"10002"}, "1", "10002"},
      {"ViewMsg_Find", {"4", "caf\xc3\xa9"}, "2", "caf\xc3\xa9"},
      {"ViewMsg_SetPendingUrlZoom", {"http://h/", "-2"}, "1", "http://h/"},
      {"ViewMsg_ResizeView", {"640x480", "1,2,3x4"}, "2.height", "4"},
      {"ViewMsg_ClosePage", {"field1=3", "field3=true"}, "field3", "true"},
      {"ViewMsg_ClosePage", {}, "field1", "0"},
      {"ViewMsg_InputEvent", {"08000000 02000000"}, "1.size", "8"},
      {"ViewMsg_SetNextPageId", {"0x10"}, "1", "16"},
      {"ViewMsg_CloseView", {}, "routing", "7"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string error;
    const std::unique_ptr<IPC::Message> message =
        BuildBrowserMessage(row.name, 7, row.values, "", &error);
    ASSERT_NE(message, nullptr) << error;
    const MessageFields fields = DecodeFields(*message);
    EXPECT_TRUE(fields.decoded);
    EXPECT_EQ(fields.name, row.name);
    EXPECT_EQ(fields.Find(row.field), row.value);
  }
}

// An empty error_part means the build must succeed. Otherwise it must return null and give an
// error containing that text.
TEST(MessageBuilderTest, RefusesWhatItCannotBuild) {
  struct Row {
    const char* name;
    std::vector<std::string> values;
    const char* error_part;
  };
  const Row rows[] = {
      {"ViewMsg_Nothing", {}, "no browser message"},
      {"ViewHostMsg_Close", {}, "no browser message"},  // the host's, not the browser's
      {"ViewMsg_SetFocus", {"maybe"}, "does not read"},
      {"ViewMsg_SetFocus", {"true", "false"}, "takes 1"},
      {"ViewMsg_ClosePage", {"nosuch=1"}, "no field nosuch"},
      {"ViewMsg_ClosePage", {"field1"}, "FIELD=VALUE"},
      {"ViewMsg_Navigate", {"url=http://h/", "state=x"}, ""},  // record fields: fine
      {"ViewMsg_CreateView", {"page_prefs=1"}, "not a plain value"},
      {"ViewMsg_Ignored_10083", {"x"}, "cannot spell"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string error;
    const std::unique_ptr<IPC::Message> message =
        BuildBrowserMessage(row.name, 7, row.values, "", &error);
    if (std::string(row.error_part).empty()) {
      EXPECT_NE(message, nullptr) << error;
    } else {
      EXPECT_EQ(message, nullptr);
      EXPECT_NE(error.find(row.error_part), std::string::npos) << error;
    }
  }
}

// whole and cut use the same words, but cut stops writing the record after routing_id. Its payload
// must therefore be an exact prefix of whole's, and it no longer decodes.
TEST(MessageBuilderTest, CutsARecordAfterAField) {
  std::string error;
  const std::unique_ptr<IPC::Message> whole = BuildBrowserMessage(
      "ViewMsg_CreateView", IPC::MSG_ROUTING_CONTROL, {"routing_id=4"}, "", &error);
  const std::unique_ptr<IPC::Message> cut = BuildBrowserMessage(
      "ViewMsg_CreateView", IPC::MSG_ROUTING_CONTROL, {"routing_id=4"}, "routing_id", &error);
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(cut, nullptr) << error;
  // Only the cookie (8 bytes) and the empty wide string (4) are missing.
  EXPECT_EQ(cut->payload_size() + 12, whole->payload_size());
  EXPECT_EQ(std::string(cut->payload(), cut->payload_size()),
            std::string(whole->payload(), cut->payload_size()));
  EXPECT_FALSE(DecodeFields(*cut).decoded);

  struct Row {
    const char* name;
    const char* cut_after;
    const char* error_part;
  };
  const Row rows[] = {{"ViewMsg_CreateView", "nosuch", "no field nosuch"},
                      {"ViewMsg_SetFocus", "x", "needs a message whose parameter is a record"}};
  // Cutting needs a field name that exists and a message whose parameter is a record.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(BuildBrowserMessage(row.name, 1, {}, row.cut_after, &error), nullptr);
    EXPECT_NE(error.find(row.error_part), std::string::npos) << error;
  }
}

// Spaces between byte pairs are skipped, and digits are read in either case. An odd digit count, a
// pair split by a space or a non-hex character gives nullopt, while empty input gives an empty
// string.
TEST(MessageBuilderTest, DecodesHex) {
  EXPECT_EQ(browser_sim::DecodeHex("01ff 7A"), std::string("\x01\xff\x7a", 3));
  EXPECT_EQ(browser_sim::DecodeHex(""), std::string());
  EXPECT_EQ(browser_sim::DecodeHex("0"), std::nullopt);
  EXPECT_EQ(browser_sim::DecodeHex("0 1"), std::nullopt);
  EXPECT_EQ(browser_sim::DecodeHex("zz"), std::nullopt);
}

}  // namespace
