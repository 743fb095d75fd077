// Compile-time facts that every catalogue message type carries besides its parameters: its name
// (a template argument, so that a message is declared in one line) and its routing rule.
#ifndef TESSEL_IPC_IPC_MESSAGE_INFO_H_
#define TESSEL_IPC_IPC_MESSAGE_INFO_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ipc/ipc_message.h"

namespace IPC {

// A string literal usable as a template argument: MessageWithTuple<0x10007, "ViewMsg_CloseView",
// ...>.
template <std::size_t N>
struct NameLiteral {
  constexpr NameLiteral(const char (&text)[N]) noexcept { std::copy_n(text, N, chars); }  // NOLINT
  [[nodiscard]] constexpr std::string_view view() const noexcept { return {chars, N - 1}; }

  char chars[N] = {};
};

// Where a message is addressed.
enum class Routing {
  kControl,  // MSG_ROUTING_CONTROL: the main-thread object or the browser's process handler
  kNone,     // MSG_ROUTING_NONE: the browser process as a whole
  kView,     // a routing id the sender gives: the view, its opener, or a remembered view
};

[[nodiscard]] constexpr std::int32_t FixedRoutingId(Routing routing) noexcept {
  return routing == Routing::kControl ? MSG_ROUTING_CONTROL : MSG_ROUTING_NONE;
}

[[nodiscard]] constexpr std::string_view RoutingName(Routing routing) noexcept {
  switch (routing) {
    case Routing::kControl:
      return "control";
    case Routing::kNone:
      return "none";
    case Routing::kView:
      return "view";
  }
  return {};
}

}  // namespace IPC

#endif  // TESSEL_IPC_IPC_MESSAGE_INFO_H_
