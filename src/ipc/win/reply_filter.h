// IPC::ReplyFilter: the filter the main-thread object keeps installed on its channel while it
// exists. It takes no message and sends nothing: replies reach their blocked senders through the
// channel's own matching, which the filter must leave alone. It is bound to the process's shutdown
// event, the other way a blocked sender is released.
#ifndef TESSEL_IPC_WIN_REPLY_FILTER_H_
#define TESSEL_IPC_WIN_REPLY_FILTER_H_

#include <windows.h>

#include "ipc/win/message_filter.h"

namespace IPC {

class ReplyFilter final : public MessageFilter {
 public:
  explicit ReplyFilter(HANDLE shutdown_event) noexcept : shutdown_event_(shutdown_event) {}

  [[nodiscard]] HANDLE shutdown_event() const noexcept { return shutdown_event_; }

 private:
  const HANDLE shutdown_event_;
};

}  // namespace IPC

#endif  // TESSEL_IPC_WIN_REPLY_FILTER_H_
