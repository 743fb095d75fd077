// IPC::MessageWithTuple: an asynchronous catalogue message, declared in one line:
//
//   using ViewMsg_SetFocus =
//       IPC::MessageWithTuple<0x10018, "ViewMsg_SetFocus", IPC::Routing::kView, bool>;
//
// Building one writes the parameters in order:
//   ViewMsg_SetFocus(routing_id, true)        routing kView: the routing id comes first
//   ViewHostMsg_DidZoomURL(url, level)        routing kControl / kNone: fixed routing id
//
// Receiving one: Read fills the parameter tuple; Dispatch reads every parameter into temporaries
// and calls the handler only when all of them read (bytes after the last one are ignored).
#ifndef TESSEL_IPC_IPC_MESSAGE_WITH_TUPLE_H_
#define TESSEL_IPC_IPC_MESSAGE_WITH_TUPLE_H_

#include <cstdint>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/pickle.h"
#include "ipc/ipc_message.h"
#include "ipc/ipc_message_info.h"
#include "ipc/ipc_message_utils.h"
#include "ipc/ipc_param_visitor.h"

namespace IPC {

template <std::uint32_t Type, NameLiteral Name, Routing Route, class... Params>
class MessageWithTuple : public Message {
 public:
  static constexpr std::uint32_t ID = Type;
  static constexpr std::string_view kName = Name.view();
  static constexpr Routing kRouting = Route;
  static constexpr bool kIsSync = false;
  using Param = std::tuple<Params...>;

  explicit MessageWithTuple(const Params&... params) requires(Route != Routing::kView)
      : Message(FixedRoutingId(Route), Type) {
    WriteParams(this, params...);
  }

  explicit MessageWithTuple(std::int32_t routing_id,
                            const Params&... params) requires(Route == Routing::kView)
      : Message(routing_id, Type) {
    WriteParams(this, params...);
  }

  [[nodiscard]] static bool Read(const Message& message, Param* params) {
    base::PickleIterator iter(message);
    return ReadParams(&iter, params);
  }

  // handler(const Params&...) runs only when every parameter read; returns whether it ran.
  template <class Handler>
  static bool Dispatch(const Message& message, Handler&& handler) {
    Param params;
    if (!Read(message, &params)) return false;
    std::apply(std::forward<Handler>(handler), std::as_const(params));
    return true;
  }

  // (object->*method)(params...) runs only when every parameter read.
  template <class T, class Method>
  static bool Dispatch(const Message& message, T* object, Method method) {
    return Dispatch(message, [&](const Params&... params) { (object->*method)(params...); });
  }

  // Reads the parameters and, when all read, shows them to visitor; returns whether they read.
  static bool VisitParams(const Message& message, ParamVisitor& visitor) {
    Param params;
    if (!Read(message, &params)) return false;
    IPC::VisitParams(params, visitor);
    return true;
  }
};

}  // namespace IPC

#endif  // TESSEL_IPC_IPC_MESSAGE_WITH_TUPLE_H_
