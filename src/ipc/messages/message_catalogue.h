// The message catalogue at run time: every message type of the protocol with its name, routing
// rule, whether it is synchronous, and functions that decode its parameters for a ParamVisitor.
// Serves name lookup (traces, logs) and DescribeMessage, which renders any message as one line of
// JSON.
#ifndef TESSEL_IPC_MESSAGES_MESSAGE_CATALOGUE_H_
#define TESSEL_IPC_MESSAGES_MESSAGE_CATALOGUE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ipc/ipc_message.h"
#include "ipc/ipc_message_info.h"
#include "ipc/ipc_message_list.h"
#include "ipc/ipc_param_visitor.h"
#include "ipc/messages/hello_message.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/messages/view_messages.h"

namespace IPC {

namespace detail {

template <class... Lists>
struct ConcatMessageLists;

template <class... A>
struct ConcatMessageLists<MessageList<A...>> {
  using type = MessageList<A...>;
};

template <class... A, class... B, class... Rest>
struct ConcatMessageLists<MessageList<A...>, MessageList<B...>, Rest...> {
  using type = typename ConcatMessageLists<MessageList<A..., B...>, Rest...>::type;
};

}  // namespace detail

// Every message type, as one list (not in type order).
using CatalogueMessages =
    typename detail::ConcatMessageLists<MessageList<HelloMessage>, ViewControlMessages,
                                        ViewRoutedMessages, ViewHostMessages>::type;

struct MessageDescriptor {
  std::uint32_t type;
  std::string_view name;
  Routing routing;
  bool sync;
  // Read the parameters (after the message id for a synchronous request) and, when all of them
  // read, show them to the visitor. False when they do not read.
  bool (*visit_params)(const Message& message, ParamVisitor& visitor);
  // The same for the reply values of a reply; null for asynchronous messages.
  bool (*visit_reply)(const Message& reply, ParamVisitor& visitor);
};

// Every message type, by ascending type id.
[[nodiscard]] std::span<const MessageDescriptor> MessageCatalogue() noexcept;

// The entry for a type id, or null for a type outside the catalogue.
[[nodiscard]] const MessageDescriptor* FindMessage(std::uint32_t type) noexcept;

// The name of a type id ("ViewMsg_Navigate"), or an empty view for an unknown type.
[[nodiscard]] std::string_view MessageName(std::uint32_t type) noexcept;

// One line of JSON describing message: name, type, routing id, flags, the message id of a
// synchronous request or reply, and the parameters decoded by the catalogue:
//   {"name":"ViewHostMsg_UpdateTitle","type":"0x2000e","routing":3,"flags":"0x2","params":[7,"Hi"]}
// A reply is decoded with the reply values of the catalogue entry of its type (the peer's replies
// keep the request's type). Unknown types give "name":null and the payload size; parameters that
// do not read give "params":null and "malformed":true; a reply with the error bit has no params.
[[nodiscard]] std::string DescribeMessage(const Message& message);

// The same for a reply whose type does not name its request: decoded as a reply to request_type.
[[nodiscard]] std::string DescribeReply(const Message& reply, std::uint32_t request_type);

}  // namespace IPC

#endif  // TESSEL_IPC_MESSAGES_MESSAGE_CATALOGUE_H_
