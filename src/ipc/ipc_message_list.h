// IPC::MessageList: a compile-time list of catalogue message types, used to build lookup tables
// and to dispatch by type id.
#ifndef TESSEL_IPC_IPC_MESSAGE_LIST_H_
#define TESSEL_IPC_IPC_MESSAGE_LIST_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace IPC {

template <class... Messages>
struct MessageList {
  static constexpr std::size_t kSize = sizeof...(Messages);
  static constexpr std::array<std::uint32_t, sizeof...(Messages)> kTypes = {Messages::ID...};
};

// True when the type ids ascend strictly: sorted for binary search and free of duplicates.
template <class... Messages>
[[nodiscard]] constexpr bool TypesAscend(MessageList<Messages...>) noexcept {
  constexpr auto& types = MessageList<Messages...>::kTypes;
  for (std::size_t i = 1; i < types.size(); ++i) {
    if (types[i - 1] >= types[i]) return false;
  }
  return true;
}

// True when every type id lies in [first, last].
template <class... Messages>
[[nodiscard]] constexpr bool TypesWithin(MessageList<Messages...>, std::uint32_t first,
                                         std::uint32_t last) noexcept {
  return ((Messages::ID >= first && Messages::ID <= last) && ...);
}

// True when every message of the list has the given routing rule.
template <class... Messages, class RoutingRule>
[[nodiscard]] constexpr bool RoutingIs(MessageList<Messages...>, RoutingRule routing) noexcept {
  return ((Messages::kRouting == routing) && ...);
}

}  // namespace IPC

#endif  // TESSEL_IPC_IPC_MESSAGE_LIST_H_
