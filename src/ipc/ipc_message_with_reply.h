// IPC::MessageWithReply: a synchronous catalogue message, declared in one line with the request
// values and the reply values:
//
//   using ViewHostMsg_GetCookies = IPC::MessageWithReply<0x2002E, "ViewHostMsg_GetCookies",
//       IPC::Routing::kNone, std::tuple<GURL, GURL, bool>, std::tuple<std::string>>;
//
// Building one takes the routing id (for Routing::kView), the request values, then references to
// the variables that receive the reply values:
//
//   std::string cookies;
//   auto request = std::make_unique<ViewHostMsg_GetCookies>(url, url, false, cookies);
//
// The message id and the sync and unblock flags come from SyncMessage; the reply reader it holds is
// a ParamDeserializer bound to the references (see ipc_sync_message.h for how a reply is matched
// and read). The variables must outlive the send.
//
// The static helpers serve the peer side and decoders: the request values follow the message id;
// a reply is built with SyncMessage::GenerateReply and WriteReplyParams.
#ifndef TESSEL_IPC_IPC_MESSAGE_WITH_REPLY_H_
#define TESSEL_IPC_IPC_MESSAGE_WITH_REPLY_H_

#include <cstdint>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/pickle.h"
#include "ipc/ipc_message.h"
#include "ipc/ipc_message_info.h"
#include "ipc/ipc_message_utils.h"
#include "ipc/ipc_param_deserializer.h"
#include "ipc/ipc_param_visitor.h"
#include "ipc/ipc_sync_message.h"

namespace IPC {

template <std::uint32_t Type, NameLiteral Name, Routing Route, class SendTuple, class ReplyTuple>
class MessageWithReply;

template <std::uint32_t Type, NameLiteral Name, Routing Route, class... Ins, class... Outs>
class MessageWithReply<Type, Name, Route, std::tuple<Ins...>, std::tuple<Outs...>>
    : public SyncMessage {
 public:
  static constexpr std::uint32_t ID = Type;
  static constexpr std::string_view kName = Name.view();
  static constexpr Routing kRouting = Route;
  static constexpr bool kIsSync = true;
  using SendParam = std::tuple<Ins...>;
  using ReplyParam = std::tuple<Outs...>;

  explicit MessageWithReply(const Ins&... ins, Outs&... outs) requires(Route != Routing::kView)
      : SyncMessage(FixedRoutingId(Route), Type, PRIORITY_NORMAL,
                    std::make_unique<ParamDeserializer<Outs...>>(outs...)) {
    WriteParams(this, ins...);
  }

  MessageWithReply(std::int32_t routing_id, const Ins&... ins,
                   Outs&... outs) requires(Route == Routing::kView)
      : SyncMessage(routing_id, Type, PRIORITY_NORMAL,
                    std::make_unique<ParamDeserializer<Outs...>>(outs...)) {
    WriteParams(this, ins...);
  }

  // The request values of a received request (after its message id).
  [[nodiscard]] static bool ReadSendParam(const Message& request, SendParam* params) {
    base::PickleIterator iter = GetDataIterator(request);
    return ReadParams(&iter, params);
  }

  // The reply values of a received reply (after its message id).
  [[nodiscard]] static bool ReadReplyParam(const Message& reply, ReplyParam* params) {
    base::PickleIterator iter = GetDataIterator(reply);
    return ReadParams(&iter, params);
  }

  // Appends the reply values to a reply made by SyncMessage::GenerateReply.
  static void WriteReplyParams(Message* reply, const Outs&... outs) { WriteParams(reply, outs...); }

  // handler(const Ins&...) runs only when every request value read (peer side).
  template <class Handler>
  static bool Dispatch(const Message& request, Handler&& handler) {
    SendParam params;
    if (!ReadSendParam(request, &params)) return false;
    std::apply(std::forward<Handler>(handler), std::as_const(params));
    return true;
  }

  static bool VisitParams(const Message& request, ParamVisitor& visitor) {
    SendParam params;
    if (!ReadSendParam(request, &params)) return false;
    IPC::VisitParams(params, visitor);
    return true;
  }

  static bool VisitReplyParams(const Message& reply, ParamVisitor& visitor) {
    ReplyParam params;
    if (!ReadReplyParam(reply, &params)) return false;
    IPC::VisitParams(params, visitor);
    return true;
  }
};

}  // namespace IPC

#endif  // TESSEL_IPC_IPC_MESSAGE_WITH_REPLY_H_
