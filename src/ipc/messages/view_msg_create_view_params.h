// The record of the control message ViewMsg_CreateView: where and how to create a view.
#ifndef TESSEL_IPC_MESSAGES_VIEW_MSG_CREATE_VIEW_PARAMS_H_
#define TESSEL_IPC_MESSAGES_VIEW_MSG_CREATE_VIEW_PARAMS_H_

#include <cstdint>
#include <string>
#include <tuple>

#include "ipc/ipc_record.h"
#include "ipc/messages/display_prefs.h"
#include "ipc/messages/page_prefs.h"

struct ViewMsg_CreateView_Params {
  std::uint32_t parent_window = 0;  // a window handle of the browser
  DisplayPrefs display_prefs;
  PagePrefs page_prefs;
  std::int32_t routing_id = 0;
  std::int64_t creation_cookie = 0;
  std::u16string field6;  // not used by this process

  static constexpr auto Fields() {
    using R = ViewMsg_CreateView_Params;
    return std::tuple(
        IPC::Field("parent_window", &R::parent_window),
        IPC::Field("display_prefs", &R::display_prefs), IPC::Field("page_prefs", &R::page_prefs),
        IPC::Field("routing_id", &R::routing_id),
        IPC::Field("creation_cookie", &R::creation_cookie), IPC::Field("field6", &R::field6));
  }
};

#endif  // TESSEL_IPC_MESSAGES_VIEW_MSG_CREATE_VIEW_PARAMS_H_
