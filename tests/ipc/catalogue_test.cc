/*
 * Checks the IPC message catalogue against hand-written wire bytes. WireRows lists each catalogued
 * message with its type, routing, sync flag, a builder and its expected parameter bytes. The first
 * test builds each message, compares its bytes, looks it up in the catalogue, decodes it again
 * through DescribeMessage, and requires the rows to match the catalogue's types exactly. Further
 * tests cover the fixed routing ids of browser-wide messages, the input-event ack's size, lookups
 * of unknown types, dispatch through a route table and through typed message lists, and the JSON
 * text of DescribeMessage and DescribeReply. Wire builds expected bytes, and ReceivedMessage
 * reparses them the way a received message would be read.
 */
#include "ipc/messages/message_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ipc/ipc_dispatch.h"
#include "ipc/ipc_sync_message.h"
#include "tests/ipc/wire.h"

namespace {

using tessel_test::Bytes;
using tessel_test::BytesOf;
using tessel_test::ReceivedMessage;
using tessel_test::Wire;

// Routing id of the view-routed rows; kOpener is a distinct id used by the ShowView and ShowWidget
// rows.
constexpr std::int32_t kView = 5;
constexpr std::int32_t kOpener = 9;
constexpr std::int32_t kControl = IPC::MSG_ROUTING_CONTROL;
constexpr std::int32_t kNone = IPC::MSG_ROUTING_NONE;

// Serializes the value into a throwaway message and copies only its payload, without the header.
// Rows whose parameter is a whole record therefore expect exactly what WriteParam writes for it,
// instead of restating its fields.
template <class T>
Bytes PayloadOf(const T& value) {
  IPC::Message message(1, 1);
  IPC::WriteParam(&message, value);
  const auto* start = reinterpret_cast<const std::uint8_t*>(message.payload());
  return Bytes(start, start + message.payload_size());
}

// Where the synchronous messages of the table put their replies (never sent, never written).
struct ReplySinks {
  std::int32_t int_value = 0;
  std::int64_t int64_value = 0;
  std::string text;
  gfx::Rect rect;
  bool first = false;
  bool second = false;
  base::FilePath path;
};
ReplySinks g_sinks;

// One table row: the expected header values, plus a builder that makes a new message each time it
// is called.
struct WireRow {
  std::string_view name;
  std::uint32_t type;
  std::int32_t routing;
  bool sync;
  std::function<std::unique_ptr<IPC::Message>()> build;
  Wire params;  // after the message id for synchronous messages
};

// Captures copies of the arguments, so WireRows' locals may be gone when the builder runs; each
// call constructs a new M from those copies.
template <class M, class... Args>
std::function<std::unique_ptr<IPC::Message>()> Build(Args... args) {
  return [=]() mutable { return std::make_unique<M>(args...); };
}

std::vector<WireRow> WireRows() {
  // URL parameters go on the wire as their possibly_invalid_spec string, which is why the rows
  // expect Str(spec).
  const GURL url("http://example.com/a");
  const std::string spec = url.possibly_invalid_spec();
  const GURL other("http://example.com/b");
  const std::string other_spec = other.possibly_invalid_spec();

  ViewMsg_CreateView_Params create_view;
  create_view.parent_window = 0x10203;
  create_view.routing_id = 7;
  create_view.creation_cookie = 99;
  ViewMsg_Navigate_Params navigate;
  navigate.page_id = 3;
  navigate.url = url;
  // The five fields appear in order in the expected bytes of both close-page rows:
  // Int(1).Int(2).Bool(true).Int(3).Int(4).
  ViewMsg_ClosePage_Params close_page{1, 2, true, 3, 4};
  ViewHostMsg_FrameNavigate_Params frame_navigate;
  frame_navigate.page_id = 4;
  frame_navigate.url = url;
  frame_navigate.mime_type = "text/html";
  frame_navigate.status_code = 200;
  ViewHostMsg_UpdateRect_Params update_rect;
  update_rect.paint_rect = gfx::Rect(0, 0, 1, 1);
  update_rect.view_size = gfx::Size(640, 480);
  update_rect.flags = 1;
  // Expected as Int(kView).Bool(false).Int(0).Int64(1234).WStr(u"") in the CreateWindow row.
  ViewHostMsg_CreateWindow_Params create_window{kView, false, 0, 1234, u""};
  // Expected as Double(0.75).Bool(false).Bool(true).Int64(5555) before the bitmap in the Thumbnail
  // row.
  ThumbnailScore score{0.75, false, true, 5555};
  // A 1×2 bitmap. Its serialization, bitmap_wire, is the whole payload of ViewMsg_Ignored_10083
  // and the tail of ViewHostMsg_Thumbnail.
  SkBitmap bitmap = SkBitmap::MakeArgb(1, 2);
  WebApplicationInfo app_info;
  // A default bitmap for DidDownloadFavIcon, whose expected bytes are written out in that row
  // instead of coming from PayloadOf.
  SkBitmap empty_bitmap;

  const Wire bitmap_wire = Wire().Raw(PayloadOf(bitmap));

  // Groups: the hello, control messages from the browser, routed messages from the browser, then
  // messages to the browser. Rows with a lambda instead of Build are the synchronous ones, whose
  // reply outputs point into g_sinks.
  return {
      {"Hello", 0xFFFF, kNone, false, Build<IPC::HelloMessage>(std::int32_t{4321}),
       Wire().Int(4321)},
      // Control messages from the browser.
      {"ViewMsg_SetNextPageId", 0x10000, kControl, false,
       Build<ViewMsg_SetNextPageId>(std::int32_t{12}), Wire().Int(12)},
      {"ViewMsg_CreateView", 0x10002, kControl, false, Build<ViewMsg_CreateView>(create_view),
       Wire().Raw(PayloadOf(create_view))},
      {"ViewMsg_ZoomHostViews", 0x1003E, kControl, false,
       Build<ViewMsg_ZoomHostViews>(url, std::int32_t{-2}), Wire().Str(spec).Int(-2)},
      {"ViewMsg_SetDiscardCache", 0x100A6, kControl, false, Build<ViewMsg_SetDiscardCache>(true),
       Wire().Bool(true)},
      // Routed messages from the browser.
      {"ViewMsg_AttachToParent", 0x10004, kView, false,
       Build<ViewMsg_AttachToParent>(kView, std::int32_t{0x5060}), Wire().Int(0x5060)},
      {"ViewMsg_CloseView", 0x10007, kView, false, Build<ViewMsg_CloseView>(kView), Wire()},
      {"ViewMsg_ResizeView", 0x10008, kView, false,
       Build<ViewMsg_ResizeView>(kView, gfx::Size(300, 200), gfx::Rect(290, 190, 10, 10)),
       Wire().Int(300).Int(200).Rect(290, 190, 10, 10)},
      {"ViewMsg_Ignored_10009", 0x10009, kView, false, Build<ViewMsg_Ignored_10009>(kView), Wire()},
      {"ViewMsg_Ignored_1000a", 0x1000A, kView, false, Build<ViewMsg_Ignored_1000a>(kView, true),
       Wire().Bool(true)},
      {"ViewMsg_Ignored_1000c", 0x1000C, kView, false, Build<ViewMsg_Ignored_1000c>(kView), Wire()},
      {"ViewMsg_Print", 0x1000D, kView, false, Build<ViewMsg_Print>(kView), Wire()},
      {"ViewMsg_Ignored_1000e", 0x1000E, kView, false,
       Build<ViewMsg_Ignored_1000e>(kView, std::int32_t{8}, false), Wire().Int(8).Bool(false)},
      {"ViewMsg_InputEvent", 0x10014, kView, false,
       Build<ViewMsg_InputEvent>(kView, IPC::DataBlob{{12, 0, 0, 0, 2, 0, 0, 0, 9, 9, 9, 9}}),
       Wire().Data({12, 0, 0, 0, 2, 0, 0, 0, 9, 9, 9, 9})},
      {"ViewMsg_Ignored_10016", 0x10016, kView, false,
       Build<ViewMsg_Ignored_10016>(kView, std::string("x"), std::string("yz")),
       Wire().Str("x").Str("yz")},
      {"ViewMsg_SetFocus", 0x10018, kView, false, Build<ViewMsg_SetFocus>(kView, true),
       Wire().Bool(true)},
      {"ViewMsg_Ignored_10019", 0x10019, kView, false, Build<ViewMsg_Ignored_10019>(kView, false),
       Wire().Bool(false)},
      {"ViewMsg_Navigate", 0x1001A, kView, false, Build<ViewMsg_Navigate>(kView, navigate),
       Wire().Raw(PayloadOf(navigate))},
      {"ViewMsg_Stop", 0x1001B, kView, false, Build<ViewMsg_Stop>(kView), Wire()},
      {"ViewMsg_Ignored_1001c", 0x1001C, kView, false, Build<ViewMsg_Ignored_1001c>(kView), Wire()},
      {"ViewMsg_StopFind", 0x1001D, kView, false, Build<ViewMsg_StopFind>(kView, std::int32_t{1}),
       Wire().Int(1)},
      {"ViewMsg_Ignored_1001e", 0x1001E, kView, false, Build<ViewMsg_Ignored_1001e>(kView), Wire()},
      {"ViewMsg_Ignored_1001f", 0x1001F, kView, false, Build<ViewMsg_Ignored_1001f>(kView), Wire()},
      {"ViewMsg_Ignored_10020", 0x10020, kView, false, Build<ViewMsg_Ignored_10020>(kView), Wire()},
      {"ViewMsg_Ignored_10021", 0x10021, kView, false, Build<ViewMsg_Ignored_10021>(kView), Wire()},
      {"ViewMsg_Ignored_10022", 0x10022, kView, false, Build<ViewMsg_Ignored_10022>(kView), Wire()},
      {"ViewMsg_Ignored_10023", 0x10023, kView, false,
       Build<ViewMsg_Ignored_10023>(kView, std::u16string(u"w")), Wire().WStr(u"w")},
      {"ViewMsg_Ignored_10024", 0x10024, kView, false, Build<ViewMsg_Ignored_10024>(kView), Wire()},
      {"ViewMsg_Ignored_10025", 0x10025, kView, false, Build<ViewMsg_Ignored_10025>(kView), Wire()},
      {"ViewMsg_Ignored_10026", 0x10026, kView, false, Build<ViewMsg_Ignored_10026>(kView), Wire()},
      {"ViewMsg_Ignored_10027", 0x10027, kView, false, Build<ViewMsg_Ignored_10027>(kView, true),
       Wire().Bool(true)},
      {"ViewMsg_Ignored_10028", 0x10028, kView, false, Build<ViewMsg_Ignored_10028>(kView), Wire()},
      {"ViewMsg_Ignored_10029", 0x10029, kView, false,
       Build<ViewMsg_Ignored_10029>(kView, std::int32_t{1}, std::int32_t{2}), Wire().Int(1).Int(2)},
      {"ViewMsg_Find", 0x1002E, kView, false,
       Build<ViewMsg_Find>(kView, std::int32_t{17}, std::u16string(u"needle"),
                           FindOptions{true, false, false}),
       Wire().Int(17).WStr(u"needle").Bool(true).Bool(false).Bool(false)},
      {"ViewMsg_Zoom", 0x1003C, kView, false, Build<ViewMsg_Zoom>(kView, std::int32_t{1}),
       Wire().Int(1)},
      {"ViewMsg_SetPendingUrlZoom", 0x1003D, kView, false,
       Build<ViewMsg_SetPendingUrlZoom>(kView, url, std::int32_t{3}), Wire().Str(spec).Int(3)},
      {"ViewMsg_SetPageEncoding", 0x10041, kView, false,
       Build<ViewMsg_SetPageEncoding>(kView, std::string("UTF-8")), Wire().Str("UTF-8")},
      {"ViewMsg_ReloadCurrentUrl", 0x10042, kView, false, Build<ViewMsg_ReloadCurrentUrl>(kView),
       Wire()},
      {"ViewMsg_SkipPageIds", 0x10043, kView, false,
       Build<ViewMsg_SkipPageIds>(kView, std::int32_t{4}), Wire().Int(4)},
      {"ViewMsg_TargetUrlAck", 0x10053, kView, false, Build<ViewMsg_TargetUrlAck>(kView), Wire()},
      {"ViewMsg_SetErrorPageBaseUrl", 0x10054, kView, false,
       Build<ViewMsg_SetErrorPageBaseUrl>(kView, url), Wire().Str(spec)},
      {"ViewMsg_CaptureThumbnail", 0x10055, kView, false,
       Build<ViewMsg_CaptureThumbnail>(kView, url), Wire().Str(spec)},
      {"ViewMsg_GetApplicationInfo", 0x1005C, kView, false,
       Build<ViewMsg_GetApplicationInfo>(kView, std::int32_t{6}), Wire().Int(6)},
      {"ViewMsg_FetchFavIcon", 0x1005D, kView, false,
       Build<ViewMsg_FetchFavIcon>(kView, std::int32_t{2}, url, std::int32_t{16}),
       Wire().Int(2).Str(spec).Int(16)},
      {"ViewMsg_ShouldClose", 0x1005F, kView, false, Build<ViewMsg_ShouldClose>(kView), Wire()},
      {"ViewMsg_ClosePage", 0x10060, kView, false, Build<ViewMsg_ClosePage>(kView, close_page),
       Wire().Int(1).Int(2).Bool(true).Int(3).Int(4)},
      {"ViewMsg_Ignored_10079", 0x10079, kView, false, Build<ViewMsg_Ignored_10079>(kView), Wire()},
      {"ViewMsg_Ignored_1007a", 0x1007A, kView, false,
       Build<ViewMsg_Ignored_1007a>(kView, std::int32_t{1}, true, std::string("a"),
                                    std::string("b")),
       Wire().Int(1).Bool(true).Str("a").Str("b")},
      {"ViewMsg_Ignored_10082", 0x10082, kView, false, Build<ViewMsg_Ignored_10082>(kView), Wire()},
      {"ViewMsg_Ignored_10083", 0x10083, kView, false, Build<ViewMsg_Ignored_10083>(kView, bitmap),
       bitmap_wire},
      {"ViewMsg_Ignored_1008b", 0x1008B, kView, false, Build<ViewMsg_Ignored_1008b>(kView, true),
       Wire().Bool(true)},
      {"ViewMsg_DocViewCommand", 0x100A7, kView, false, Build<ViewMsg_DocViewCommand>(kView),
       Wire()},
      {"ViewMsg_ViewSource", 0x100A8, kView, false, Build<ViewMsg_ViewSource>(kView), Wire()},
      // Messages to the browser.
      {"ViewHostMsg_CreateWindow", 0x20000, kControl, true,
       [create_window] {
         // Only the request record goes on the wire; the two reply outputs appear nowhere in the
         // expected bytes.
         return std::make_unique<ViewHostMsg_CreateWindow>(create_window, g_sinks.int_value,
                                                           g_sinks.int64_value);
       },
       Wire().Int(kView).Bool(false).Int(0).Int64(1234).WStr(u"")},
      {"ViewHostMsg_ShowView", 0x20002, kOpener, false,
       Build<ViewHostMsg_ShowView>(kOpener, std::int32_t{11}, NEW_FOREGROUND_TAB,
                                   gfx::Rect(10, 20, 300, 400), true),
       Wire().Int(11).Int(3).Rect(10, 20, 300, 400).Bool(true)},
      {"ViewHostMsg_ShowWidget", 0x20003, kOpener, false,
       Build<ViewHostMsg_ShowWidget>(kOpener, std::int32_t{12}, gfx::Rect(1, 2, 3, 4)),
       Wire().Int(12).Rect(1, 2, 3, 4)},
      {"ViewHostMsg_RenderViewReady", 0x20007, kView, false,
       Build<ViewHostMsg_RenderViewReady>(kView), Wire()},
      {"ViewHostMsg_Close", 0x20009, kView, false, Build<ViewHostMsg_Close>(kView), Wire()},
      {"ViewHostMsg_RequestMove", 0x2000A, kView, false,
       Build<ViewHostMsg_RequestMove>(kView, gfx::Rect(-5, 6, 70, 80)), Wire().Rect(-5, 6, 70, 80)},
      {"ViewHostMsg_FrameNavigate", 0x2000B, kView, false,
       Build<ViewHostMsg_FrameNavigate>(kView, frame_navigate),
       Wire().Raw(PayloadOf(frame_navigate))},
      {"ViewHostMsg_UpdateState", 0x2000C, kView, false,
       Build<ViewHostMsg_UpdateState>(kView, std::int32_t{4}, std::string("backforward")),
       Wire().Int(4).Str("backforward")},
      {"ViewHostMsg_UpdateTitle", 0x2000E, kView, false,
       Build<ViewHostMsg_UpdateTitle>(kView, std::int32_t{4}, std::u16string(u"Title")),
       Wire().Int(4).WStr(u"Title")},
      {"ViewHostMsg_UpdateEncoding", 0x20010, kView, false,
       Build<ViewHostMsg_UpdateEncoding>(kView, std::string("windows-1252")),
       Wire().Str("windows-1252")},
      {"ViewHostMsg_UpdateTargetURL", 0x20011, kView, false,
       Build<ViewHostMsg_UpdateTargetURL>(kView, std::int32_t{4}, url), Wire().Int(4).Str(spec)},
      {"ViewHostMsg_DidStartLoading", 0x20012, kView, false,
       Build<ViewHostMsg_DidStartLoading>(kView), Wire()},
      {"ViewHostMsg_DidStopLoading", 0x20013, kView, false,
       Build<ViewHostMsg_DidStopLoading>(kView), Wire()},
      {"ViewHostMsg_UpdateRect", 0x2001C, kView, false,
       Build<ViewHostMsg_UpdateRect>(kView, update_rect),
       Wire()
           .Int(0)
           .Int(0)
           .Rect(0, 0, 1, 1)
           .Int(0)
           .Int(0)
           .Rect(0, 0, 0, 0)
           .Int(0)
           .Int(640)
           .Int(480)
           .Int(0)
           .Int(1)},
      {"ViewHostMsg_HandleInputEvent_ACK", 0x20021, kView, false,
       Build<ViewHostMsg_HandleInputEvent_ACK>(kView, std::int32_t{2}, std::int32_t{1}),
       Wire().Int(2).Int(1)},
      {"ViewHostMsg_Blur", 0x20023, kView, false, Build<ViewHostMsg_Blur>(kView), Wire()},
      {"ViewHostMsg_FocusedNodeChanged", 0x20024, kView, false,
       Build<ViewHostMsg_FocusedNodeChanged>(kView), Wire()},
      {"ViewHostMsg_GetWindowRect", 0x20025, kView, true,
       [] {
         // The request carries only its int argument; the rect is a reply output and is absent
         // from the expected bytes.
         return std::make_unique<ViewHostMsg_GetWindowRect>(kView, std::int32_t{0x3040},
                                                            g_sinks.rect);
       },
       Wire().Int(0x3040)},
      {"ViewHostMsg_Find_Reply", 0x20027, kView, false,
       Build<ViewHostMsg_Find_Reply>(kView, std::int32_t{17}, std::int32_t{3},
                                     gfx::Rect(1, 1, 5, 5), std::int32_t{1}, true),
       Wire().Int(17).Int(3).Rect(1, 1, 5, 5).Int(1).Bool(true)},
      {"ViewHostMsg_SetCookie", 0x2002D, kNone, false,
       Build<ViewHostMsg_SetCookie>(url, url, true, std::string("a=b; path=/")),
       Wire().Str(spec).Str(spec).Bool(true).Str("a=b; path=/")},
      {"ViewHostMsg_GetCookies", 0x2002E, kNone, true,
       [url] { return std::make_unique<ViewHostMsg_GetCookies>(url, url, false, g_sinks.text); },
       Wire().Str(spec).Str(spec).Bool(false)},
      {"ViewHostMsg_DownloadUrl", 0x2003C, kView, false,
       Build<ViewHostMsg_DownloadUrl>(kView, url, other, false, true),
       Wire().Str(spec).Str(other_spec).Bool(false).Bool(true)},
      {"ViewHostMsg_Thumbnail", 0x20041, kView, false,
       Build<ViewHostMsg_Thumbnail>(kView, url, score, bitmap),
       Wire().Str(spec).Double(0.75).Bool(false).Bool(true).Int64(5555).Append(bitmap_wire)},
      {"ViewHostMsg_UpdateFavIconURL", 0x20043, kView, false,
       Build<ViewHostMsg_UpdateFavIconURL>(kView, std::int32_t{4}, url), Wire().Int(4).Str(spec)},
      {"ViewHostMsg_OpenURL", 0x20045, kView, false,
       Build<ViewHostMsg_OpenURL>(kView, url, other, NEW_BACKGROUND_TAB),
       Wire().Str(spec).Str(other_spec).Int(4)},
      {"ViewHostMsg_QueryEngine", 0x20055, kControl, true,
       [url] { return std::make_unique<ViewHostMsg_QueryEngine>(url, g_sinks.int_value); },
       Wire().Str(spec)},
      {"ViewHostMsg_UserMetricsRecordAction", 0x20076, kView, false,
       Build<ViewHostMsg_UserMetricsRecordAction>(kView, std::string("Action")),
       Wire().Str("Action")},
      {"ViewHostMsg_DnsPrefetch", 0x2007A, kControl, false,
       Build<ViewHostMsg_DnsPrefetch>(std::vector<std::string>{"a.example", "b.example"}),
       Wire().Int(2).Str("a.example").Str("b.example")},
      {"ViewHostMsg_DidGetApplicationInfo", 0x20082, kView, false,
       Build<ViewHostMsg_DidGetApplicationInfo>(kView, std::int32_t{4}, app_info),
       Wire().Int(4).WStr(u"").WStr(u"").Str("").Int(0)},
      {"ViewHostMsg_ShouldClose_ACK", 0x20083, kView, false,
       Build<ViewHostMsg_ShouldClose_ACK>(kView, true), Wire().Bool(true)},
      {"ViewHostMsg_ClosePage_ACK", 0x20084, kView, false,
       Build<ViewHostMsg_ClosePage_ACK>(kView, close_page),
       Wire().Int(1).Int(2).Bool(true).Int(3).Int(4)},
      {"ViewHostMsg_DidDownloadFavIcon", 0x20085, kView, false,
       Build<ViewHostMsg_DidDownloadFavIcon>(kView, std::int32_t{2}, url, false, empty_bitmap),
       Wire().Int(2).Str(spec).Bool(false).Data({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Data({})},
      {"ViewHostMsg_DidZoomURL", 0x2008E, kControl, false,
       Build<ViewHostMsg_DidZoomURL>(url, std::int32_t{-1}), Wire().Str(spec).Int(-1)},
      {"ViewHostMsg_GetRootWindowRect", 0x20092, kView, true,
       [] {
         // Same request layout as GetWindowRect under a different type.
         return std::make_unique<ViewHostMsg_GetRootWindowRect>(kView, std::int32_t{0x3040},
                                                                g_sinks.rect);
       },
       Wire().Int(0x3040)},
      {"ViewHostMsg_QueryVisitedLink", 0x200FE, kNone, true,
       [url] { return std::make_unique<ViewHostMsg_QueryVisitedLink>(url, g_sinks.first); },
       Wire().Str(spec)},
      {"ViewHostMsg_GetProfilePath", 0x200FF, kNone, true,
       [] { return std::make_unique<ViewHostMsg_GetProfilePath>(g_sinks.path); }, Wire()},
      {"ViewHostMsg_SetSecurityIcon", 0x20100, kView, false,
       Build<ViewHostMsg_SetSecurityIcon>(kView, std::int32_t{4}, std::uint32_t{0x80000001}),
       Wire().Int(4).UInt(0x80000001)},
      {"ViewHostMsg_SearchText", 0x20101, kView, false,
       Build<ViewHostMsg_SearchText>(kView, std::u16string(u"find me")), Wire().WStr(u"find me")},
      {"ViewHostMsg_OpenViewSourceUrl", 0x20102, kView, false,
       Build<ViewHostMsg_OpenViewSourceUrl>(kView, url), Wire().Str(spec)},
      {"ViewHostMsg_QueryState", 0x20103, -1, true,
       [] {
         // Built with routing -1, which is the row's expected routing.
         return std::make_unique<ViewHostMsg_QueryState>(std::int32_t{-1}, g_sinks.first,
                                                         g_sinks.second);
       },
       Wire()},
      {"ViewHostMsg_BookmarkPage", 0x20104, kView, false,
       Build<ViewHostMsg_BookmarkPage>(kView, url, std::u16string(u"Page")),
       Wire().Str(spec).WStr(u"Page")},
  };
}

// Every message of the catalogue: exact bytes, name, routing rule and sync flag, and the bytes
// decode again through the catalogue.
TEST(CatalogueTest, EveryMessageHasItsExactBytes) {
  // Types exercised by the rows, compared with the catalogue at the end.
  std::set<std::uint32_t> covered;
  for (const WireRow& row : WireRows()) {
    SCOPED_TRACE(row.name);
    const std::unique_ptr<IPC::Message> message = row.build();
    Wire payload;
    // The sync id is assigned when the message is built, so it cannot be written in the table; it
    // is read from the built message and put before the parameters. The dynamic_cast also asserts
    // that every sync row builds an IPC::SyncMessage.
    if (row.sync) {
      const auto* sync = dynamic_cast<const IPC::SyncMessage*>(message.get());
      ASSERT_NE(sync, nullptr);
      payload.Int(sync->id());
    }
    payload.Append(row.params);
    // Adds the header: synchronous rows expect flags 0x26 and all others 0x02.
    const Bytes expected = payload.Message(row.routing, row.type, row.sync ? 0x26 : 0x02);
    EXPECT_EQ(BytesOf(*message), expected);

    const IPC::MessageDescriptor* entry = IPC::FindMessage(row.type);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, row.name);
    EXPECT_EQ(IPC::MessageName(row.type), row.name);
    EXPECT_EQ(entry->sync, row.sync);
    // View-routed messages take their routing from the caller, so only entries with a fixed rule
    // are checked against the row.
    if (entry->routing != IPC::Routing::kView) {
      EXPECT_EQ(IPC::FixedRoutingId(entry->routing), row.routing);
    }

    // Decodes the expected bytes as if they had been received: the description must name the
    // message and must not be flagged as malformed.
    const ReceivedMessage received(expected);
    const IPC::Message in = received.message();
    const std::string description = IPC::DescribeMessage(in);
    EXPECT_EQ(description.find("\"malformed\""), std::string::npos) << description;
    EXPECT_NE(description.find(std::string(row.name)), std::string::npos) << description;
    covered.insert(row.type);
  }

  std::set<std::uint32_t> catalogue;
  for (const IPC::MessageDescriptor& entry : IPC::MessageCatalogue()) catalogue.insert(entry.type);
  // Set equality fails when a catalogue type has no row or a row's type is not catalogued;
  // duplicate row types would collapse silently.
  EXPECT_EQ(covered, catalogue);
}

TEST(CatalogueTest, BrowserWideMessagesUseFixedRoutingIds) {
  // Each message's routing comes from its constructor, not from an argument.
  struct Case {
    std::unique_ptr<IPC::Message> message;
    std::int32_t routing;
  };
  // Reply outputs for the synchronous constructors; they outlive the messages in cases.
  std::string cookies;
  bool visited = false;
  base::FilePath path;
  std::int32_t routing_id = 0, engine = 0;
  std::int64_t cookie = 0;
  const GURL url("http://example.com/");
  // -2 for profile path, cookies, set-cookie and visited link; 0x7FFFFFFF for create window, query
  // engine, DNS prefetch and zoom.
  Case cases[] = {
      {std::make_unique<ViewHostMsg_GetProfilePath>(path), -2},
      {std::make_unique<ViewHostMsg_GetCookies>(url, url, false, cookies), -2},
      {std::make_unique<ViewHostMsg_SetCookie>(url, url, false, std::string("a=b")), -2},
      {std::make_unique<ViewHostMsg_QueryVisitedLink>(url, visited), -2},
      {std::make_unique<ViewHostMsg_CreateWindow>(ViewHostMsg_CreateWindow_Params(), routing_id,
                                                  cookie),
       0x7FFFFFFF},
      {std::make_unique<ViewHostMsg_QueryEngine>(url, engine), 0x7FFFFFFF},
      {std::make_unique<ViewHostMsg_DnsPrefetch>(std::vector<std::string>{}), 0x7FFFFFFF},
      {std::make_unique<ViewHostMsg_DidZoomURL>(url, 0), 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(IPC::MessageName(c.message->type()));
    EXPECT_EQ(c.message->routing_id(), c.routing);
  }
}

TEST(CatalogueTest, InputEventAckIsTwentyFourBytes) {
  // Two ints make 8 bytes of payload, so the 24-byte total leaves 16 for the header, the figure
  // the cut lengths below also rely on.
  ViewHostMsg_HandleInputEvent_ACK ack(kView, 3, 1);
  EXPECT_EQ(ack.size(), 24u);
  EXPECT_EQ(BytesOf(ack), Wire().Int(3).Int(1).Message(kView, 0x20021, 2));
}

TEST(CatalogueTest, NameLookup) {
  EXPECT_EQ(IPC::MessageName(0x1001A), "ViewMsg_Navigate");
  EXPECT_EQ(IPC::MessageName(0x200FF), "ViewHostMsg_GetProfilePath");
  EXPECT_EQ(IPC::MessageName(0xFFFF), "Hello");
  // Types next to catalogued ones, or with an extra digit (0x10001A beside 0x1001A), plus the
  // extremes 0 and 0xFFFFFFFF; each must give no entry and an empty name.
  for (std::uint32_t unknown : {0u, 0x10001u, 0x10001Au, 0x20001u, 0x200A6u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(IPC::FindMessage(unknown), nullptr);
    EXPECT_TRUE(IPC::MessageName(unknown).empty());
  }
}

// --- Dispatch ---------------------------------------------------------------------------------

class Recorder {
 public:
  // Each handler appends a string, so a case can check which handlers ran and with what. Find
  // records the text's length, not its contents: request 7 with u"abc" forward gives "find 7 3
  // forward".
  void OnFind(std::int32_t request_id, const std::u16string& text, const FindOptions& options) {
    calls_.push_back("find " + std::to_string(request_id) + " " + std::to_string(text.size()) +
                     (options.forward ? " forward" : ""));
  }
  void OnSetFocus(bool focused) { calls_.push_back(focused ? "focus" : "blur"); }
  void OnCreateView(const ViewMsg_CreateView_Params& params) {
    calls_.push_back("create " + std::to_string(params.routing_id));
  }
  void OnSetPendingUrlZoom(const GURL& url, std::int32_t level) {
    // Records the spec's length rather than the URL, so the 2 MiB case compares a short string.
    calls_.push_back("zoom " + std::to_string(url.possibly_invalid_spec().size()) + " " +
                     std::to_string(level));
  }
  // Takes no parameters, and is routed from ViewMsg_CloseView, which has none.
  void OnClose() { calls_.push_back("close"); }

  std::vector<std::string> calls_;
};

// Maps each type to DispatchToMember, which reads that message's parameters and calls the member.
// A type not listed here, such as 0x10001, yields kUnknownType.
constexpr IPC::Route<Recorder> kRecorderRoutes[] = {
    {ViewMsg_Find::ID, IPC::DispatchToMember<ViewMsg_Find, &Recorder::OnFind>},
    {ViewMsg_SetFocus::ID, IPC::DispatchToMember<ViewMsg_SetFocus, &Recorder::OnSetFocus>},
    {ViewMsg_CreateView::ID, IPC::DispatchToMember<ViewMsg_CreateView, &Recorder::OnCreateView>},
    {ViewMsg_SetPendingUrlZoom::ID,
     IPC::DispatchToMember<ViewMsg_SetPendingUrlZoom, &Recorder::OnSetPendingUrlZoom>},
    {ViewMsg_CloseView::ID, IPC::DispatchToMember<ViewMsg_CloseView, &Recorder::OnClose>},
};

struct DispatchCase {
  const char* name;
  Bytes bytes;
  IPC::DispatchResult result;
  std::vector<std::string> calls;
};

TEST(CatalogueTest, HandlerRunsOnlyWhenEveryParameterRead) {
  // Request id 7, "abc", then three bools, routed to kView as ViewMsg_Find (0x1002E) with flags 2.
  const Bytes find =
      Wire().Int(7).WStr(u"abc").Bool(true).Bool(false).Bool(false).Message(kView, 0x1002E, 2);
  ViewMsg_CreateView_Params create_params;
  create_params.routing_id = 31;
  const Bytes create = BytesOf(ViewMsg_CreateView(create_params));
  // The record up to and including its routing id: the cookie and the last string are missing.
  const std::uint32_t through_routing_id = static_cast<std::uint32_t>(create.size() - 16 - 8 - 4);
  const std::string url_prefix = "http://example.com/";
  // A URL of exactly kMaxUrlLength characters; the case after it adds one more character and must
  // be rejected.
  const std::string longest_url =
      url_prefix + std::string(IPC::kMaxUrlLength - url_prefix.size(), 'a');

  // Expected outcomes: trailing bytes are ignored; a cut or negative-length field gives kBadParams
  // with no handler call; a payload on a message without parameters is ignored; any nonzero bool
  // reads as true, so 2 gives "focus".
  const DispatchCase cases[] = {
      {"all read", find, IPC::DispatchResult::kHandled, {"find 7 3 forward"}},
      {"extra bytes ignored",
       Wire().Int(7).WStr(u"abc").Bool(true).Bool(false).Bool(false).Int(99).Message(kView, 0x1002E,
                                                                                     2),
       IPC::DispatchResult::kHandled,
       {"find 7 3 forward"}},
      {"last bool missing",
       tessel_test::CutPayload(find, static_cast<std::uint32_t>(find.size() - 16 - 4)),
       IPC::DispatchResult::kBadParams,
       {}},
      {"negative text length",
       Wire().Int(7).Int(-1).Message(kView, 0x1002E, 2),
       IPC::DispatchResult::kBadParams,
       {}},
      {"no parameters needed, payload present",
       Wire().Int(1).Message(kView, 0x10007, 2),
       IPC::DispatchResult::kHandled,
       {"close"}},
      {"bool sent as 2",
       Wire().Int(2).Message(kView, 0x10018, 2),
       IPC::DispatchResult::kHandled,
       {"focus"}},
      {"create view whole", create, IPC::DispatchResult::kHandled, {"create 31"}},
      {"create view ends after routing id",
       tessel_test::CutPayload(create, through_routing_id),
       IPC::DispatchResult::kBadParams,
       {}},
      {"zoom with 2 MiB url",
       Wire().Str(longest_url).Int(3).Message(kView, 0x1003D, 2),
       IPC::DispatchResult::kHandled,
       {"zoom " + std::to_string(IPC::kMaxUrlLength) + " 3"}},
      {"zoom with 2 MiB + 1 url",
       Wire().Str(longest_url + "a").Int(3).Message(kView, 0x1003D, 2),
       IPC::DispatchResult::kBadParams,
       {}},
      {"unknown type",
       Wire().Int(1).Message(kView, 0x10001, 2),
       IPC::DispatchResult::kUnknownType,
       {}},
  };
  // A fresh Recorder per case, so calls from one case never appear in the next.
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReceivedMessage received(c.bytes);
    const IPC::Message message = received.message();
    Recorder recorder;
    // The handler must run only when the result is kHandled; every other case expects an empty
    // call list.
    EXPECT_EQ(IPC::DispatchFromTable(kRecorderRoutes, recorder, message), c.result);
    EXPECT_EQ(recorder.calls_, c.calls);
  }
}

TEST(CatalogueTest, DispatchByTypeFindsTheMessageOfAList) {
  const ViewMsg_ZoomHostViews zoom(GURL("http://example.com/"), 2);
  std::string seen;
  // The tag's type is the matched message class, and the parameters arrive unpacked: the zoom
  // message's URL and level give "ViewMsg_ZoomHostViews/2".
  const auto handler = [&](auto tag, const auto&... params) {
    using M = typename decltype(tag)::type;
    seen = std::string(M::kName) + "/" + std::to_string(sizeof...(params));
  };
  EXPECT_EQ(IPC::DispatchByType(IPC::ViewControlMessages{}, zoom, handler),
            IPC::DispatchResult::kHandled);
  EXPECT_EQ(seen, "ViewMsg_ZoomHostViews/2");

  // Cleared here so that an empty string at the end proves neither of the two following dispatches
  // called the handler.
  seen.clear();
  // The routed list does not contain the control message, so the type is unknown there.
  EXPECT_EQ(IPC::DispatchByType(IPC::ViewRoutedMessages{}, zoom, handler),
            IPC::DispatchResult::kUnknownType);
  const ReceivedMessage truncated = ReceivedMessage::Truncated(BytesOf(zoom), 2);
  EXPECT_EQ(IPC::DispatchByType(IPC::ViewControlMessages{}, truncated.message(), handler),
            IPC::DispatchResult::kBadParams);
  EXPECT_TRUE(seen.empty());
}

// --- Decoding as JSON -------------------------------------------------------------------------

TEST(CatalogueTest, DescribeMessage) {
  // The reply and the error reply come from GenerateReply on the request, so all three carry the
  // same id, which the expected JSON splices in.
  base::FilePath path;
  const ViewHostMsg_GetProfilePath request(path);
  const std::string id = std::to_string(request.id());
  std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(request);
  ViewHostMsg_GetProfilePath::WriteReplyParams(reply.get(), base::FilePath(u"C:\\P"));
  std::unique_ptr<IPC::Message> error_reply = IPC::SyncMessage::GenerateReply(request);
  error_reply->set_reply_error();

  struct Case {
    const char* name;
    Bytes bytes;
    std::string json;
  };
  const Case cases[] = {
      {"text", BytesOf(ViewHostMsg_UpdateTitle(3, 7, u"caf\u00e9 \"x\"")),
       R"({"name":"ViewHostMsg_UpdateTitle","type":"0x2000e","routing":3,"flags":"0x2",)"
       R"("params":[7,"caf\u00e9 \"x\""]})"},
      {"records", BytesOf(ViewMsg_ResizeView(3, gfx::Size(4, 5), gfx::Rect(1, 2, 3, 4))),
       R"({"name":"ViewMsg_ResizeView","type":"0x10008","routing":3,"flags":"0x2",)"
       R"("params":[{"width":4,"height":5},{"x":1,"y":2,"width":3,"height":4}]})"},
      {"list and double", BytesOf(ViewHostMsg_DnsPrefetch(std::vector<std::string>{"a", "b"})),
       R"({"name":"ViewHostMsg_DnsPrefetch","type":"0x2007a","routing":2147483647,)"
       R"("flags":"0x2","params":[["a","b"]]})"},
      {"sync request", BytesOf(request),
       R"({"name":"ViewHostMsg_GetProfilePath","type":"0x200ff","routing":-2,"flags":"0x26",)"
       R"("id":)" +
           id + R"(,"params":[]})"},
      {"reply", BytesOf(*reply),
       R"({"name":"ViewHostMsg_GetProfilePath","type":"0x200ff","routing":-2,"flags":"0xa",)"
       R"("id":)" +
           id + R"(,"reply":true,"params":["C:\\P"]})"},
      {"reply error", BytesOf(*error_reply),
       R"({"name":"ViewHostMsg_GetProfilePath","type":"0x200ff","routing":-2,"flags":"0x1a",)"
       R"("id":)" +
           id + R"(,"reply":true,"reply_error":true})"},
      {"malformed", Wire().Int(3).Message(3, 0x2000E, 2),
       R"({"name":"ViewHostMsg_UpdateTitle","type":"0x2000e","routing":3,"flags":"0x2",)"
       R"("params":null,"malformed":true})"},
      {"unknown", Wire().Int(3).Message(3, 0x12345, 2),
       R"({"name":null,"type":"0x12345","routing":3,"flags":"0x2","payload_size":4})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReceivedMessage received(c.bytes);
    EXPECT_EQ(IPC::DescribeMessage(received.message()), c.json);
  }

  // A reply whose type does not name its request.
  IPC::Message bare_reply(IPC::MSG_ROUTING_NONE, 0xFFFFFFF0);
  // The type 0xFFFFFFF0 is not in the catalogue, so DescribeReply is told the request's type: the
  // name and routing -2 come from that type, while the JSON keeps the message's own type. The id
  // is written first and the parameters after it, as in a generated reply.
  bare_reply.set_reply();
  bare_reply.WriteInt(request.id());
  bare_reply.WriteWString(u"D:");
  EXPECT_EQ(IPC::DescribeReply(bare_reply, ViewHostMsg_GetProfilePath::ID),
            R"({"name":"ViewHostMsg_GetProfilePath","type":"0xfffffff0","routing":-2,)"
            R"("flags":"0xa","id":)" +
                id + R"(,"reply":true,"params":["D:"]})");
}

TEST(CatalogueTest, DescribeShowsBytesAndNonFiniteDoubles) {
  // An infinite double prints as the string "inf", and the pixel bytes appear as their count plus
  // lowercase hex; an empty GURL prints as "".
  SkBitmap bitmap = SkBitmap::MakeArgb(1, 1);
  bitmap.pixels = {0xDE, 0xAD, 0xBE, 0xEF};
  const ThumbnailScore score{std::numeric_limits<double>::infinity(), true, false, 1};
  const ViewHostMsg_Thumbnail thumbnail(2, GURL(), score, bitmap);
  EXPECT_EQ(IPC::DescribeMessage(thumbnail),
            R"({"name":"ViewHostMsg_Thumbnail","type":"0x20041","routing":2,"flags":"0x2",)"
            R"("params":["",{"uniformity":"inf","good_clip":true,"top_of_page":false,)"
            R"("taken_at":1},{"config":6,"width":1,"height":1,)"
            R"("pixels":{"size":4,"hex":"deadbeef"}}]})");
}

}  // namespace
