// The hello message both sides send first on a new channel: the sender's process id.
#ifndef TESSEL_IPC_MESSAGES_HELLO_MESSAGE_H_
#define TESSEL_IPC_MESSAGES_HELLO_MESSAGE_H_

#include <cstdint>

#include "ipc/ipc_message_with_tuple.h"

namespace IPC {

using HelloMessage = MessageWithTuple<0xFFFF, "Hello", Routing::kNone, std::int32_t>;

}  // namespace IPC

#endif  // TESSEL_IPC_MESSAGES_HELLO_MESSAGE_H_
