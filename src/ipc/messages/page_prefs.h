// Page preferences inside ViewMsg_CreateView_Params. A view keeps them and hands them unchanged to
// the views it opens. Runs of same-typed fields are arrays (named by their item numbers in the
// record); the member initialisers are the values a record holds before it is read.
#ifndef TESSEL_IPC_MESSAGES_PAGE_PREFS_H_
#define TESSEL_IPC_MESSAGES_PAGE_PREFS_H_

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ipc/ipc_record.h"
#include "url/gurl.h"

struct PagePrefs {
  std::array<std::u16string, 6> font_families = {
      u"Times New Roman", u"Courier New", u"Times New Roman", u"Arial", u"Script", u""};
  std::array<std::int32_t, 4> font_sizes = {16, 13, 1, 6};
  std::string default_encoding = "ISO-8859-1";
  std::array<bool, 7> flags_12_18 = {true, true, true, true, true, false, false};
  std::vector<std::pair<std::string, std::string>> settings;
  std::array<bool, 14> flags_20_33 = {false, true,  false, true,  true,  false, false,
                                      true,  false, false, false, false, false, true};
  bool flag_34 = false;
  GURL style_sheet_location;
  std::array<bool, 6> flags_36_41 = {true, false, false, false, false, false};
  bool flag_42 = false;

  static constexpr auto Fields() {
    using R = PagePrefs;
    return std::tuple(
        IPC::Field("font_families", &R::font_families), IPC::Field("font_sizes", &R::font_sizes),
        IPC::Field("default_encoding", &R::default_encoding),
        IPC::Field("flags_12_18", &R::flags_12_18), IPC::Field("settings", &R::settings),
        IPC::Field("flags_20_33", &R::flags_20_33), IPC::Field("flag_34", &R::flag_34),
        IPC::Field("style_sheet_location", &R::style_sheet_location),
        IPC::Field("flags_36_41", &R::flags_36_41), IPC::Field("flag_42", &R::flag_42));
  }
};

#endif  // TESSEL_IPC_MESSAGES_PAGE_PREFS_H_
