// The request record of the synchronous ViewHostMsg_CreateWindow: a page asks for a new view.
#ifndef TESSEL_IPC_MESSAGES_VIEW_HOST_MSG_CREATE_WINDOW_PARAMS_H_
#define TESSEL_IPC_MESSAGES_VIEW_HOST_MSG_CREATE_WINDOW_PARAMS_H_

#include <cstdint>
#include <string>
#include <tuple>

#include "ipc/ipc_record.h"

// Every scalar starts at zero or false and field5 starts empty, so a record that has not been
// filled is all zero.
struct ViewHostMsg_CreateWindow_Params {
  std::int32_t opener_id = 0;
  bool field2 = false;
  std::int32_t field3 = 0;
  std::int64_t creation_cookie = 0;
  std::u16string field5;

  // Pairs each of the five members with its name, in declaration order. The reply of
  // ViewHostMsg_CreateWindow is not part of this record: it is the separate int32 and int64 tuple
  // declared in view_host_messages.h.
  static constexpr auto Fields() {
    using R = ViewHostMsg_CreateWindow_Params;
    return std::tuple(IPC::Field("opener_id", &R::opener_id), IPC::Field("field2", &R::field2),
                      IPC::Field("field3", &R::field3),
                      IPC::Field("creation_cookie", &R::creation_cookie),
                      IPC::Field("field5", &R::field5));
  }
};

#endif  // TESSEL_IPC_MESSAGES_VIEW_HOST_MSG_CREATE_WINDOW_PARAMS_H_
