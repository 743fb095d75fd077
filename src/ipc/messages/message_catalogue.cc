/*
 * Builds, at compile time, a table with one MessageDescriptor per catalogue message, sorted by
 * type id and checked for duplicate ids. FindMessage looks entries up by binary search. Describe
 * renders a message, or a reply to a known request, as one JSON object: header fields, the sync id
 * when present, then the decoded parameters or a marker saying they did not read.
 */
#include "ipc/messages/message_catalogue.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "ipc/ipc_sync_message.h"
#include "ipc/json_param_writer.h"

namespace IPC {
namespace {

template <class M>
constexpr MessageDescriptor DescriptorOf() {
  if constexpr (M::kIsSync) {
    // Sync messages also keep their reply visitor; async ones store null, which Describe checks
    // before decoding a reply.
    return {M::ID, M::kName, M::kRouting, true, &M::VisitParams, &M::VisitReplyParams};
  } else {
    return {M::ID, M::kName, M::kRouting, false, &M::VisitParams, nullptr};
  }
}

template <class... Ms>
constexpr std::array<MessageDescriptor, sizeof...(Ms)> SortedTable(MessageList<Ms...>) {
  std::array<MessageDescriptor, sizeof...(Ms)> table = {DescriptorOf<Ms>()...};
  // Sorting here, in a constexpr function, lets FindMessage search the table with lower_bound.
  std::sort(table.begin(), table.end(),
            [](const MessageDescriptor& a, const MessageDescriptor& b) { return a.type < b.type; });
  return table;
}

constexpr auto kCatalogue = SortedTable(CatalogueMessages{});

constexpr bool TypesUnique() {
  // After sorting, equal ids are neighbours, so one pass over adjacent pairs finds every
  // duplicate.
  for (std::size_t i = 1; i < kCatalogue.size(); ++i) {
    if (kCatalogue[i - 1].type == kCatalogue[i].type) return false;
  }
  return true;
}
static_assert(TypesUnique(), "two catalogue messages share a type id");

std::string Hex(std::uint32_t value) {
  char buffer[16];
  // Lowercase hex without padding: type 65560 shows as "0x10018".
  std::snprintf(buffer, sizeof(buffer), "0x%x", value);
  return buffer;
}

void AppendHeader(std::string* out, const Message& message, const MessageDescriptor* entry) {
  out->append("{\"name\":");
  if (entry) {
    JsonParamWriter::AppendQuoted(out, entry->name);
  } else {
    out->append("null");
  }
  out->append(",\"type\":\"" + Hex(message.type()) + "\"");
  out->append(",\"routing\":" + std::to_string(message.routing_id()));
  out->append(",\"flags\":\"" + Hex(message.flags()) + "\"");
}

// Appends ,"params":[...] decoded by visit, or ,"params":null,"malformed":true.
void AppendParams(std::string* out, const Message& message,
                  bool (*visit)(const Message&, ParamVisitor&)) {
  std::string params;
  JsonParamWriter writer(&params);
  // The unnamed outer list turns the top-level parameters into one JSON array.
  writer.BeginList({}, 0);
  const bool read = visit(message, writer);
  writer.EndList();
  // When a parameter does not read, the partial text the visitor already wrote is dropped.
  if (read) {
    out->append(",\"params\":" + params);
  } else {
    out->append(",\"params\":null,\"malformed\":true");
  }
}

std::string Describe(const Message& message, const MessageDescriptor* entry, bool as_reply) {
  std::string out;
  AppendHeader(&out, message, entry);
  // An id is looked for only in a sync request or in a message treated as a reply; if it does not
  // read, the field is left out.
  const bool has_id = (entry && entry->sync) || as_reply;
  int id;
  if (has_id && SyncMessage::ReadMessageId(message, &id)) {
    out.append(",\"id\":" + std::to_string(id));
  }
  // For an unknown type nothing is decoded; only the payload size is shown.
  if (!entry) {
    out.append(",\"payload_size\":" + std::to_string(message.payload_size()));
  } else if (as_reply) {
    out.append(",\"reply\":true");
    if (message.is_reply_error()) {
      out.append(",\"reply_error\":true");
    } else if (entry->visit_reply) {
      AppendParams(&out, message, entry->visit_reply);
    }
  } else {
    AppendParams(&out, message, entry->visit_params);
  }
  out.push_back('}');
  return out;
}

}  // namespace

std::span<const MessageDescriptor> MessageCatalogue() noexcept { return kCatalogue; }

const MessageDescriptor* FindMessage(std::uint32_t type) noexcept {
  const auto it = std::lower_bound(
      kCatalogue.begin(), kCatalogue.end(), type,
      [](const MessageDescriptor& entry, std::uint32_t value) { return entry.type < value; });
  // lower_bound returns the first entry whose type is not below type; it is a hit only when that
  // type is equal.
  return it != kCatalogue.end() && it->type == type ? &*it : nullptr;
}

std::string_view MessageName(std::uint32_t type) noexcept {
  const MessageDescriptor* entry = FindMessage(type);
  return entry ? entry->name : std::string_view();
}

std::string DescribeMessage(const Message& message) {
  // The message's own reply bit decides whether its entry is decoded with the reply visitor or the
  // request visitor.
  return Describe(message, FindMessage(message.type()), message.is_reply());
}

std::string DescribeReply(const Message& reply, std::uint32_t request_type) {
  // The caller names the request type, and the message is always decoded as a reply, even without
  // the reply bit.
  return Describe(reply, FindMessage(request_type), true);
}

}  // namespace IPC
