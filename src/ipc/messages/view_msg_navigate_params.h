// The record of ViewMsg_Navigate: what to show in a view.
#ifndef TESSEL_IPC_MESSAGES_VIEW_MSG_NAVIGATE_PARAMS_H_
#define TESSEL_IPC_MESSAGES_VIEW_MSG_NAVIGATE_PARAMS_H_

#include <cstdint>
#include <string>
#include <tuple>

#include "ipc/ipc_record.h"
#include "url/gurl.h"

// Every member has a default: the integers start at 0, and the URLs and strings start empty. A
// record built without arguments is therefore a navigation with all-zero numbers and no URL.
struct ViewMsg_Navigate_Params {
  std::int32_t page_id = 0;
  std::int32_t field2 = 0;  // not used by the view
  std::int32_t current_history_offset = 0;
  std::int32_t current_history_length = 0;
  GURL url;
  GURL referrer;
  // transition and navigation_type are plain 32-bit integers here, so no enum limits which values
  // they can hold.
  std::int32_t transition = 0;
  std::string state;
  std::int32_t navigation_type = 0;
  std::int64_t request_time = 0;
  std::string post_data;
  std::string history_key;

  // Lists all twelve members in declaration order, each with its name as a string. A member added
  // to the struct but not to this tuple is missing from anything that walks Fields().
  static constexpr auto Fields() {
    using R = ViewMsg_Navigate_Params;
    return std::tuple(IPC::Field("page_id", &R::page_id), IPC::Field("field2", &R::field2),
                      IPC::Field("current_history_offset", &R::current_history_offset),
                      IPC::Field("current_history_length", &R::current_history_length),
                      IPC::Field("url", &R::url), IPC::Field("referrer", &R::referrer),
                      IPC::Field("transition", &R::transition), IPC::Field("state", &R::state),
                      IPC::Field("navigation_type", &R::navigation_type),
                      IPC::Field("request_time", &R::request_time),
                      IPC::Field("post_data", &R::post_data),
                      IPC::Field("history_key", &R::history_key));
  }
};

#endif  // TESSEL_IPC_MESSAGES_VIEW_MSG_NAVIGATE_PARAMS_H_
