// IPC::PendingSyncSend: one synchronous send in progress, from the moment its sender pushes it on
// the channel's pending stack until the sender takes it off again. The IO thread matches the reply
// to it, reads the reply values through its reader and signals its done event; all of that under
// the channel's pending-stack lock.
#ifndef TESSEL_IPC_WIN_PENDING_SYNC_SEND_H_
#define TESSEL_IPC_WIN_PENDING_SYNC_SEND_H_

#include <memory>

#include "base/win/waitable_event.h"
#include "ipc/ipc_sync_message.h"

namespace IPC {

struct PendingSyncSend {
  PendingSyncSend(int id, std::unique_ptr<MessageReplyDeserializer> deserializer)
      : id(id), deserializer(std::move(deserializer)) {}

  int id;
  std::unique_ptr<MessageReplyDeserializer> deserializer;
  // Manual reset: a signal given before the sender waits is not lost.
  base::WaitableEvent done_event{/*manual_reset=*/true, /*initially_signaled=*/false};
  // Whether a usable reply arrived and every value read.
  bool send_result = false;
  // A reply was matched (a second one for the same id is dropped).
  bool reply_matched = false;
};

}  // namespace IPC

#endif  // TESSEL_IPC_WIN_PENDING_SYNC_SEND_H_
