// Dispatching received messages to handlers.
//
// A handler runs only when every parameter of its message read (see MessageWithTuple::Dispatch).
// Two forms serve the receivers:
//
//   Route tables of member handlers:
//     constexpr IPC::Route<RenderWidget_IE> kRoutes[] = {
//         {ViewMsg_SetFocus::ID,
//          IPC::DispatchToMember<ViewMsg_SetFocus, &RenderWidget_IE::OnSetFocus>},
//     };
//     IPC::DispatchResult r = IPC::DispatchFromTable(kRoutes, *this, message);
//
//   A generic handler over a MessageList (decoders, tests, fuzzing):
//     IPC::DispatchByType(IPC::ViewRoutedMessages{}, message,
//                         [](auto tag, const auto&... params) {
//                           using M = typename decltype(tag)::type;  // the message type
//                         });
#ifndef TESSEL_IPC_IPC_DISPATCH_H_
#define TESSEL_IPC_IPC_DISPATCH_H_

#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "ipc/ipc_message.h"
#include "ipc/ipc_message_list.h"

namespace IPC {

enum class DispatchResult {
  kUnknownType,  // no entry for the message's type: nothing was read
  kBadParams,    // the parameters did not read: no handler ran
  kHandled,      // the handler ran
};

namespace detail {

template <class MemberPointer>
struct MemberPointerClass;

template <class C, class F>
struct MemberPointerClass<F C::*> {
  using type = C;
};

}  // namespace detail

// Reads Msg's parameters and calls (object.*Method)(params...) when all of them read.
template <class Msg, auto Method>
bool DispatchToMember(typename detail::MemberPointerClass<decltype(Method)>::type& object,
                      const Message& message) {
  return Msg::Dispatch(message, &object, Method);
}

template <class T>
struct Route {
  std::uint32_t type;
  bool (*dispatch)(T& object, const Message& message);
};

template <class T>
DispatchResult DispatchFromTable(std::type_identity_t<std::span<const Route<T>>> routes, T& object,
                                 const Message& message) {
  for (const Route<T>& route : routes) {
    if (route.type == message.type()) {
      return route.dispatch(object, message) ? DispatchResult::kHandled
                                             : DispatchResult::kBadParams;
    }
  }
  return DispatchResult::kUnknownType;
}

namespace detail {

template <class M, class Handler>
DispatchResult DispatchOne(const Message& message, Handler& handler) {
  const bool read = M::Dispatch(
      message, [&](const auto&... params) { handler(std::type_identity<M>{}, params...); });
  return read ? DispatchResult::kHandled : DispatchResult::kBadParams;
}

}  // namespace detail

// Finds the list entry for message's type, reads its parameters and calls
// handler(std::type_identity<M>{}, params...) when all of them read.
template <class... Messages, class Handler>
DispatchResult DispatchByType(MessageList<Messages...>, const Message& message, Handler&& handler) {
  DispatchResult result = DispatchResult::kUnknownType;
  const std::uint32_t type = message.type();
  // The fold stops at the first entry of that type.
  (void)((type == Messages::ID &&
          (result = detail::DispatchOne<Messages>(message, handler), true)) ||
         ...);
  return result;
}

}  // namespace IPC

#endif  // TESSEL_IPC_IPC_DISPATCH_H_
