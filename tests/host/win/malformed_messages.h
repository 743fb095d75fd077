// Messages from a browser that is broken or hostile, as raw wire bytes, for tests that check they
// change nothing and leave the host reading: truncated records, negative and huge lengths, a URL
// one byte over the 2 MiB limit, unknown control types, routed messages for routing ids with no
// view, replies nobody asked for.
//
// Routed cases use kAbsentRoutes; kRemovedRoute is a routing id a test registers and removes
// before it sends them.
#ifndef TESSEL_TESTS_HOST_WIN_MALFORMED_MESSAGES_H_
#define TESSEL_TESTS_HOST_WIN_MALFORMED_MESSAGES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ipc/ipc_message.h"

namespace host_test {

inline constexpr std::int32_t kRemovedRoute = 9;

struct MalformedCase {
  std::string name;
  std::string bytes;  // one or more whole messages on the wire
};

[[nodiscard]] std::vector<MalformedCase> MalformedMessages();

// A message's bytes on the wire.
[[nodiscard]] std::string WireBytes(const IPC::Message& message);

}  // namespace host_test

#endif  // TESSEL_TESTS_HOST_WIN_MALFORMED_MESSAGES_H_
