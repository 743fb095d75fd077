// The record of ViewMsg_ClosePage, sent back unchanged in ViewHostMsg_ClosePage_ACK. This process
// does not look inside it.
#ifndef TESSEL_IPC_MESSAGES_VIEW_MSG_CLOSE_PAGE_PARAMS_H_
#define TESSEL_IPC_MESSAGES_VIEW_MSG_CLOSE_PAGE_PARAMS_H_

#include <cstdint>
#include <tuple>

#include "ipc/ipc_record.h"

struct ViewMsg_ClosePage_Params {
  std::int32_t field1 = 0;
  std::int32_t field2 = 0;
  bool field3 = false;
  std::int32_t field4 = 0;
  std::int32_t field5 = 0;

  static constexpr auto Fields() {
    using R = ViewMsg_ClosePage_Params;
    return std::tuple(IPC::Field("field1", &R::field1), IPC::Field("field2", &R::field2),
                      IPC::Field("field3", &R::field3), IPC::Field("field4", &R::field4),
                      IPC::Field("field5", &R::field5));
  }
};

#endif  // TESSEL_IPC_MESSAGES_VIEW_MSG_CLOSE_PAGE_PARAMS_H_
