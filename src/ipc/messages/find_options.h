// The options of ViewMsg_Find: the search direction and two flags this process does not use.
#ifndef TESSEL_IPC_MESSAGES_FIND_OPTIONS_H_
#define TESSEL_IPC_MESSAGES_FIND_OPTIONS_H_

#include <tuple>

#include "ipc/ipc_record.h"

struct FindOptions {
  bool forward = false;
  bool field2 = false;
  bool field3 = false;

  static constexpr auto Fields() {
    using R = FindOptions;
    return std::tuple(IPC::Field("forward", &R::forward), IPC::Field("field2", &R::field2),
                      IPC::Field("field3", &R::field3));
  }
};

#endif  // TESSEL_IPC_MESSAGES_FIND_OPTIONS_H_
