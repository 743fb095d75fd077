// A saved-form record inside ViewHostMsg_FrameNavigate_Params; this process always sends it empty.
#ifndef TESSEL_IPC_MESSAGES_SAVED_FORM_RECORD_H_
#define TESSEL_IPC_MESSAGES_SAVED_FORM_RECORD_H_

#include <array>
#include <string>
#include <tuple>

#include "ipc/ipc_record.h"
#include "url/gurl.h"

// Default-constructed, the record holds an empty string and empty URLs, seven empty texts and all
// three flags false.
struct SavedFormRecord {
  std::string field1;
  GURL field2;
  GURL field3;
  std::array<std::u16string, 7> texts_4_10;
  bool field11 = false;
  bool field12 = false;
  bool field13 = false;

  // Lists all seven members once each, in declaration order, each labelled with its own member
  // name; keep this tuple in step whenever a member is added, removed or reordered.
  static constexpr auto Fields() {
    using R = SavedFormRecord;
    return std::tuple(IPC::Field("field1", &R::field1), IPC::Field("field2", &R::field2),
                      IPC::Field("field3", &R::field3), IPC::Field("texts_4_10", &R::texts_4_10),
                      IPC::Field("field11", &R::field11), IPC::Field("field12", &R::field12),
                      IPC::Field("field13", &R::field13));
  }
};

#endif  // TESSEL_IPC_MESSAGES_SAVED_FORM_RECORD_H_
