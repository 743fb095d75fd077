// Builds any browser message (class 1) of the catalogue from the words of a scenario step:
//
//   send ViewMsg_SetFocus to tab 1 with true
//   send ViewMsg_Zoom to tab 1 with 10002
//   send ViewMsg_ClosePage to tab 1 with field1=3 field3=true
//
// Values come in parameter order: integers, true/false, text (UTF-8 for wide text), URLs, sizes
// as WIDTHxHEIGHT, rectangles as X,Y,WIDTHxHEIGHT, byte items in hex. A message whose only
// parameter is a record takes FIELD=VALUE for the record's plain fields, the others keeping their
// defaults. Missing values take the type's default.
//
// cut_after (not empty): the payload ends right after that field of the message's record, so that
// its parameters do not read: "send ViewMsg_CreateView to control cut after routing_id".
#ifndef TESSEL_TOOLS_BROWSER_SIM_MESSAGE_BUILDER_H_
#define TESSEL_TOOLS_BROWSER_SIM_MESSAGE_BUILDER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/ipc_message.h"

namespace browser_sim {

// The message, or null with *error saying why (unknown name, a value that does not read).
[[nodiscard]] std::unique_ptr<IPC::Message> BuildBrowserMessage(
    std::string_view name, std::int32_t routing_id, const std::vector<std::string>& values,
    std::string_view cut_after, std::string* error);

// Hex digits (white space between bytes allowed) to bytes; nothing when they do not read.
[[nodiscard]] std::optional<std::string> DecodeHex(std::string_view hex);

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_MESSAGE_BUILDER_H_
