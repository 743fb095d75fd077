// The parameters of a message as a flat list of named values, for expect steps:
//
//   ViewHostMsg_UpdateState(7, "backforward")       1=7  2=backforward
//   ViewHostMsg_FrameNavigate({page_id: 3, ...})    1.page_id=3  1.url=http://...  ...
//
// Top-level parameters are numbered from 1; a record's fields add ".name", a list's elements
// ".index" (from 1) and a list also ".count". A condition's field matches the path that equals it
// or ends with "." + it, so "page_id" finds "1.page_id"; "name", "type" (hex), "routing", "flags"
// (hex) and, for synchronous messages, "id" describe the message itself.
//
// Values are text: integers in decimal, bools as true/false, UTF-16 text as UTF-8, bytes in hex.
#ifndef TESSEL_TOOLS_BROWSER_SIM_MESSAGE_FIELDS_H_
#define TESSEL_TOOLS_BROWSER_SIM_MESSAGE_FIELDS_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ipc/ipc_message.h"

namespace browser_sim {

struct MessageFields {
  std::string name;      // catalogue name, empty for an unknown type
  bool decoded = false;  // the parameters read (always false for an unknown type)
  std::vector<std::pair<std::string, std::string>> values;  // path, value; message facts first

  // The value at the field's path (see above); nothing when no path matches or several do.
  [[nodiscard]] std::optional<std::string> Find(std::string_view field) const;
};

// A message as this program sends or receives it; a reply is decoded with the reply values of its
// request type.
[[nodiscard]] MessageFields DecodeFields(const IPC::Message& message);

// UTF-16 text as UTF-8 (a lone surrogate becomes U+FFFD), and back.
[[nodiscard]] std::string ToUtf8(std::u16string_view text);
[[nodiscard]] std::u16string FromUtf8(std::string_view text);

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_MESSAGE_FIELDS_H_
