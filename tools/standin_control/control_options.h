// The settings of one control: what the host set through IWebBrowser2 and what tests set through
// the test channel.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_OPTIONS_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_OPTIONS_H_

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace standin {

// A key the control's TranslateAccelerator handles: the virtual key with Ctrl, Shift and Alt as
// required. With command set, the control also sends WM_COMMAND 67818 to its server window
// while handling it (what the real control does for keys it passes on to its frame).
struct AcceleratorKey {
  UINT key = 0;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool command = false;
};

// Which new-window events a new window raises, in order.
enum class NewWindowEvents { kThreeThenTwo, kTwoThenThree, kThreeOnly, kTwoOnly };

struct ControlOptions {
  bool visible = true;
  bool offline = false;
  bool silent = false;
  bool register_as_browser = false;
  bool register_as_drop_target = true;
  std::wstring status_text;
  std::map<std::wstring, std::wstring> properties;  // PutProperty / GetProperty
  long text_size = 2;                               // OLECMDID_ZOOM, 0 (smallest) to 4
  long optical_zoom = 100;                          // OLECMDID_OPTICAL_ZOOM, percent
  bool has_optical_zoom = true;                     // false: an engine without it (IE 6)
  NewWindowEvents new_window_events = NewWindowEvents::kThreeThenTwo;
  // The keys of the real control's TranslateAccelerator: Tab, F5, Backspace, Alt+Left,
  // Alt+Right, Ctrl+A, Ctrl+C, Ctrl+P, Ctrl+N, Ctrl+O, Ctrl+L.
  std::vector<AcceleratorKey> accelerators = {
      {VK_TAB},
      {VK_F5},
      {VK_BACK},
      {VK_LEFT, false, false, true},
      {VK_RIGHT, false, false, true},
      {'A', true},
      {'C', true},
      {'P', true},
      {'N', true},
      {'O', true},
      {'L', true},
  };
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_OPTIONS_H_
