// The record of ViewHostMsg_FrameNavigate: a committed navigation. Fields this process fills with
// fixed values are named by their position in the record.
#ifndef TESSEL_IPC_MESSAGES_VIEW_HOST_MSG_FRAME_NAVIGATE_PARAMS_H_
#define TESSEL_IPC_MESSAGES_VIEW_HOST_MSG_FRAME_NAVIGATE_PARAMS_H_

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "ipc/ipc_record.h"
#include "ipc/messages/saved_form_record.h"
#include "url/gurl.h"

// Default-constructed, the record holds page_id 0, empty URLs and strings, an empty URL list,
// false flags, status_code 0 and an empty SavedFormRecord.
struct ViewHostMsg_FrameNavigate_Params {
  std::int32_t page_id = 0;
  GURL url;
  GURL referrer;
  std::int32_t transition = 0;
  std::vector<GURL> field5;
  bool field6 = false;
  GURL field7;
  std::string field8;
  // A whole nested SavedFormRecord occupies the ninth slot, so this record carries all seven of
  // that record's members inside it.
  SavedFormRecord field9;
  std::string field10;
  std::int32_t field11 = 0;
  // Sits between field11 and field13, so it keeps position twelve in the numbering used by the
  // neighbouring positional names.
  std::string mime_type;
  bool field13 = false;
  bool field14 = false;
  std::int32_t status_code = 0;

  // Fifteen entries, one per member, in declaration order; each label is the member's own name, so
  // positional members appear under names such as field9.
  static constexpr auto Fields() {
    using R = ViewHostMsg_FrameNavigate_Params;
    return std::tuple(IPC::Field("page_id", &R::page_id), IPC::Field("url", &R::url),
                      IPC::Field("referrer", &R::referrer),
                      IPC::Field("transition", &R::transition), IPC::Field("field5", &R::field5),
                      IPC::Field("field6", &R::field6), IPC::Field("field7", &R::field7),
                      IPC::Field("field8", &R::field8), IPC::Field("field9", &R::field9),
                      IPC::Field("field10", &R::field10), IPC::Field("field11", &R::field11),
                      IPC::Field("mime_type", &R::mime_type), IPC::Field("field13", &R::field13),
                      IPC::Field("field14", &R::field14),
                      IPC::Field("status_code", &R::status_code));
  }
};

#endif  // TESSEL_IPC_MESSAGES_VIEW_HOST_MSG_FRAME_NAVIGATE_PARAMS_H_
