#include "tests/host/win/malformed_messages.h"

#include <cstring>

#include "ipc/ipc_message_utils.h"
#include "ipc/messages/view_messages.h"

namespace host_test {
namespace {

using IPC::Message;
using IPC::MSG_ROUTING_CONTROL;
using IPC::MSG_ROUTING_NONE;

// The first payload_size bytes of message's payload, announced as such: a record cut short.
std::string Truncated(const Message& message, std::uint32_t payload_size) {
  std::string bytes(message.data(), Message::kHeaderSize + payload_size);
  std::memcpy(bytes.data(), &payload_size, sizeof(payload_size));
  return bytes;
}

// Overwrites the 32-bit item at payload offset with value (a length or count made bad).
std::string Patched(const Message& message, std::size_t payload_offset, std::uint32_t value) {
  std::string bytes = WireBytes(message);
  std::memcpy(bytes.data() + Message::kHeaderSize + payload_offset, &value, sizeof(value));
  return bytes;
}

ViewMsg_CreateView_Params CreateRecord() {
  ViewMsg_CreateView_Params params;
  params.parent_window = 0x10010;
  params.routing_id = 5;
  params.creation_cookie = 77;
  params.page_prefs.settings = {{"a", "b"}, {"c", "d"}};
  return params;
}

// A create record that reads up to the page preferences' settings list, whose count is count.
std::string CreateViewWithSettingsCount(std::uint32_t count) {
  const ViewMsg_CreateView_Params record = CreateRecord();
  Message message(MSG_ROUTING_CONTROL, ViewMsg_CreateView::ID);
  IPC::WriteParam(&message, record.parent_window);
  IPC::WriteParam(&message, record.display_prefs);
  IPC::WriteParam(&message, record.page_prefs.font_families);
  IPC::WriteParam(&message, record.page_prefs.font_sizes);
  IPC::WriteParam(&message, record.page_prefs.default_encoding);
  IPC::WriteParam(&message, record.page_prefs.flags_12_18);
  message.WriteInt(static_cast<int>(count));
  for (int i = 0; i < 4; ++i) message.WriteString("x");
  return WireBytes(message);
}

// A 32-bit item's offset in a payload: the create record's first font name's length comes after
// the parent window (4) and the display preferences (4 x 4, 8 x 4, 4, blob of 4 + 8).
constexpr std::size_t kFirstFontNameOffset = 4 + 16 + 32 + 4 + 12;

}  // namespace

std::string WireBytes(const Message& message) {
  return std::string(message.data(), message.size());
}

std::vector<MalformedCase> MalformedMessages() {
  std::vector<MalformedCase> cases;
  auto add = [&cases](std::string name, std::string bytes) {
    cases.push_back({std::move(name), std::move(bytes)});
  };

  // Control messages whose parameters do not read.
  add("SetNextPageId without its int", WireBytes(Message(MSG_ROUTING_CONTROL, 0x10000)));
  add("SetNextPageId with 3 of its 4 bytes", Truncated(ViewMsg_SetNextPageId(1234), 3));
  add("SetDiscardCache without its bool", WireBytes(Message(MSG_ROUTING_CONTROL, 0x100A6)));

  const ViewMsg_CreateView create(CreateRecord());
  const auto create_size = static_cast<std::uint32_t>(create.payload_size());
  add("CreateView without a record", Truncated(create, 0));
  add("CreateView cut after the parent window", Truncated(create, 4));
  add("CreateView cut inside the display preferences", Truncated(create, 30));
  add("CreateView cut in the middle", Truncated(create, create_size / 2));
  add("CreateView one byte short", Truncated(create, create_size - 1));
  add("CreateView with a font name of length -1",
      Patched(create, kFirstFontNameOffset, 0xFFFFFFFF));
  add("CreateView with a font name of 0x40000000 units",
      Patched(create, kFirstFontNameOffset, 0x40000000));
  add("CreateView with a font name longer than the message",
      Patched(create, kFirstFontNameOffset, 0x00100000));
  add("CreateView with a settings count of -1", CreateViewWithSettingsCount(0xFFFFFFFF));
  add("CreateView with a settings count of 0x7FFFFFFF", CreateViewWithSettingsCount(0x7FFFFFFF));
  add("CreateView with a settings count of 0x10000000", CreateViewWithSettingsCount(0x10000000));

  const GURL over_limit("http://a/" + std::string(IPC::kMaxUrlLength + 1 - 9, 'x'));
  add("ZoomHostViews with a URL one byte over 2 MiB",
      WireBytes(ViewMsg_ZoomHostViews(over_limit, 3)));
  Message negative_url(MSG_ROUTING_CONTROL, ViewMsg_ZoomHostViews::ID);
  negative_url.WriteInt(-1);
  negative_url.WriteInt(3);
  add("ZoomHostViews with a URL of length -1", WireBytes(negative_url));
  add("ZoomHostViews without its level",
      Truncated(ViewMsg_ZoomHostViews(GURL("http://a/"), 3),
                static_cast<std::uint32_t>(
                    ViewMsg_ZoomHostViews(GURL("http://a/"), 3).payload_size() - 4)));

  // Control types nobody handles.
  for (const std::uint32_t type : {0x0u, 0x10001u, 0x10003u, 0x1FFFFu, 0x20009u, 0xFFFFu}) {
    Message unknown(MSG_ROUTING_CONTROL, type);
    unknown.WriteInt(1);
    add("control type " + std::to_string(type), WireBytes(unknown));
  }

  // Routed messages for routing ids without a view.
  for (const std::int32_t route : {MSG_ROUTING_NONE, 0, 7, kRemovedRoute, -1}) {
    ViewMsg_SetFocus focus(route, true);
    add("SetFocus to route " + std::to_string(route), WireBytes(focus));
    add("Navigate with a truncated record to route " + std::to_string(route),
        WireBytes(Message(route, 0x1001A)));
  }

  // A reply that answers nothing, and an unsolicited reply error.
  Message stray(MSG_ROUTING_NONE, 0x200FF);
  stray.set_reply();
  stray.WriteInt(0x7FFFFFF0);
  stray.WriteWString(u"C:\\stray");
  add("a reply to no request", WireBytes(stray));
  Message stray_control(MSG_ROUTING_CONTROL, 0x10000);
  stray_control.set_reply();
  stray_control.set_reply_error();
  stray_control.WriteInt(1);
  add("a control message marked as a reply", WireBytes(stray_control));

  // A second hello in the middle of the stream.
  Message hello(MSG_ROUTING_NONE, 0xFFFF);
  hello.WriteInt(4321);
  add("a second hello", WireBytes(hello));
  return cases;
}

}  // namespace host_test
