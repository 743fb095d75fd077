/*
 * Flattens an IPC message into text pairs of path and value for expectation checks. DecodeFields
 * first records the message's own facts from its header and catalogue entry. When the entry has a
 * visitor for the request or reply shape, it runs that visitor with a FlatWriter, which turns the
 * visitor's begin, end and leaf callbacks into dotted paths. Parameter values are appended only
 * when the visitor reports success, so a message that does not read keeps only its header facts.
 * MessageFields::Find then resolves a short field name against those paths.
 */
#include "tools/browser_sim/message_fields.h"

#include <algorithm>
#include <cstdio>

#include "ipc/ipc_param_visitor.h"
#include "ipc/ipc_sync_message.h"
#include "ipc/messages/message_catalogue.h"
#include "url/utf.h"

namespace browser_sim {
namespace {

// Collects leaves under dotted paths.
class FlatWriter final : public IPC::ParamVisitor {
 public:
  // path_ holds the segments of the current position, counters_ holds one element counter per open
  // list, and top_level_ numbers unnamed values outside any list. For example, parameters (7, "x")
  // give "1"=7 and "2"=x. A list parameter named items holding two ints gives "items.count"=2,
  // "items.1" and "items.2".
  explicit FlatWriter(std::vector<std::pair<std::string, std::string>>* out) : out_(out) {}

  void OnBool(std::string_view name, bool value) override { Leaf(name, value ? "true" : "false"); }
  void OnInt(std::string_view name, std::int64_t value) override {
    Leaf(name, std::to_string(value));
  }
  void OnDouble(std::string_view name, double value) override {
    char text[32];
    // %g keeps six significant digits, so 0.1 gives "0.1" and 1234567.0 gives "1.23457e+06".
    std::snprintf(text, sizeof(text), "%g", value);
    Leaf(name, text);
  }
  void OnString(std::string_view name, std::string_view value) override {
    Leaf(name, std::string(value));
  }
  void OnWString(std::string_view name, std::u16string_view value) override {
    Leaf(name, ToUtf8(value));
  }
  // Byte items (pixels, input events) can be large: their size, and their first bytes in hex.
  void OnBytes(std::string_view name, std::span<const std::uint8_t> value) override {
    static constexpr char kHex[] = "0123456789abcdef";
    static constexpr std::size_t kShown = 64;
    std::string hex;
    // Only the first 64 bytes are shown; "..." marks the cut and ".size" gives the full length. A
    // 100-byte item yields 128 hex digits followed by "...", with size=100.
    for (const std::uint8_t byte : value.first(std::min(value.size(), kShown))) {
      hex.push_back(kHex[byte >> 4]);
      hex.push_back(kHex[byte & 15]);
    }
    if (value.size() > kShown) hex += "...";
    path_.push_back(Segment(name));
    out_->emplace_back(Join(), std::move(hex));
    out_->emplace_back(Join() + ".size", std::to_string(value.size()));
    path_.pop_back();
  }
  void BeginRecord(std::string_view name) override { path_.push_back(Segment(name)); }
  void EndRecord() override { path_.pop_back(); }
  void BeginList(std::string_view name, std::size_t size) override {
    const std::string segment = Segment(name);
    path_.push_back(segment);
    // The count is emitted before the elements, so it precedes them in the values list.
    out_->emplace_back(Join() + ".count", std::to_string(size));
    // Each list gets its own counter, so its elements are numbered from 1 regardless of any
    // enclosing list.
    counters_.push_back(0);
  }
  void EndList() override {
    counters_.pop_back();
    path_.pop_back();
  }

 private:
  // A named field keeps its name; an unnamed value (a parameter or a list element) is numbered.
  std::string Segment(std::string_view name) {
    if (!name.empty()) return std::string(name);
    // The counter is incremented before use, so numbering starts at 1.
    if (counters_.empty()) return std::to_string(++top_level_);
    return std::to_string(++counters_.back());
  }
  std::string Join() const {
    std::string joined;
    for (const std::string& segment : path_) {
      if (!joined.empty()) joined.push_back('.');
      joined += segment;
    }
    return joined;
  }
  void Leaf(std::string_view name, std::string value) {
    path_.push_back(Segment(name));
    out_->emplace_back(Join(), std::move(value));
    path_.pop_back();
  }

  std::vector<std::pair<std::string, std::string>>* out_;
  std::vector<std::string> path_;
  std::vector<int> counters_;
  int top_level_ = 0;
};

// Lower-case hex without padding, for example "0x10002".
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%x", value);
  return text;
}

}  // namespace

std::optional<std::string> MessageFields::Find(std::string_view field) const {
  std::optional<std::string> found;
  for (const auto& [path, value] : values) {
    // A path matches when it equals the field or ends with "." plus the field. So "id" matches
    // "1.id" but not "1.page_id", and "name" matches both the message fact "name" and any
    // "1.name", which makes it ambiguous.
    const bool match = path == field || (path.size() > field.size() && path.ends_with(field) &&
                                         path[path.size() - field.size() - 1] == '.');
    if (!match) continue;
    if (found) return std::nullopt;  // ambiguous
    found = value;
  }
  return found;
}

MessageFields DecodeFields(const IPC::Message& message) {
  MessageFields fields;
  const IPC::MessageDescriptor* entry = IPC::FindMessage(message.type());
  // An unknown type leaves the name empty, but the header facts are still recorded and returned.
  if (entry) fields.name = std::string(entry->name);
  fields.values.emplace_back("name", fields.name);
  fields.values.emplace_back("type", Hex(message.type()));
  fields.values.emplace_back("routing", std::to_string(message.routing_id()));
  fields.values.emplace_back("flags", Hex(message.flags()));
  const bool reply = message.is_reply();
  // The id is read for messages the catalogue marks synchronous and for any reply.
  if ((entry && entry->sync) || reply) {
    int id = 0;
    if (IPC::SyncMessage::ReadMessageId(message, &id)) {
      fields.values.emplace_back("id", std::to_string(id));
    }
  }
  if (!entry) return fields;
  // A reply is read with the reply visitor of the entry for its type, not with the request's
  // parameter visitor.
  auto* visit = reply ? entry->visit_reply : entry->visit_params;
  if (reply && message.is_reply_error()) {
    fields.decoded = true;  // an error reply carries no values
    return fields;
  }
  if (!visit) return fields;
  // Values are collected in a separate vector so that a visitor that fails part way leaves none of
  // its values behind.
  std::vector<std::pair<std::string, std::string>> params;
  FlatWriter writer(&params);
  fields.decoded = visit(message, writer);
  if (fields.decoded) {
    for (auto& param : params) fields.values.push_back(std::move(param));
  }
  return fields;
}

std::string ToUtf8(std::u16string_view text) { return url::utf::Utf16ToUtf8(text); }

std::u16string FromUtf8(std::string_view text) { return url::utf::Utf8ToUtf16(text); }

}  // namespace browser_sim
