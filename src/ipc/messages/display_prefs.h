// Display preferences inside ViewMsg_CreateView_Params. This process reads them and does not use
// them; fields without a use here are named by their position in the record.
#ifndef TESSEL_IPC_MESSAGES_DISPLAY_PREFS_H_
#define TESSEL_IPC_MESSAGES_DISPLAY_PREFS_H_

#include <array>
#include <cstdint>
#include <tuple>

#include "ipc/ipc_record.h"

struct DisplayPrefs {
  bool field1 = false;
  bool field2 = false;
  std::int32_t field3 = 0;
  std::int32_t field4 = 0;
  std::array<std::uint32_t, 8> colors{};  // items 5-12
  bool field13 = false;
  double field14 = 0.0;

  static constexpr auto Fields() {
    using R = DisplayPrefs;
    return std::tuple(IPC::Field("field1", &R::field1), IPC::Field("field2", &R::field2),
                      IPC::Field("field3", &R::field3), IPC::Field("field4", &R::field4),
                      IPC::Field("colors", &R::colors), IPC::Field("field13", &R::field13),
                      IPC::Field("field14", &R::field14));
  }
};

#endif  // TESSEL_IPC_MESSAGES_DISPLAY_PREFS_H_
