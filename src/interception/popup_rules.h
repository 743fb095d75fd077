// The pop-up filter's rules, as plain decisions: which mouse input counts as the user's action,
// and which new-window requests of a page no user action explains. The Win32 side (CAdfilter)
// reads the events and the keyboard and applies these.
#ifndef TESSEL_INTERCEPTION_POPUP_RULES_H_
#define TESSEL_INTERCEPTION_POPUP_RULES_H_

#include <cstdint>
#include <optional>

namespace popup {

// The process's gesture state.
inline constexpr int kNoGesture = 0;
inline constexpr int kClickGesture = 1;  // a left click in the view, or a command run for the user
inline constexpr int kPluginClickGesture =
    4;  // a left click on a plug-in (Flash) window in the view

// A click on a plug-in window: 4, and 2 and 3 alike (never produced).
[[nodiscard]] constexpr bool IsPluginGesture(int state) noexcept {
  return state >= 2 && state <= 4;
}

// The gesture state after a mouse message (0x200 to 0x20E) on the control's thread, or nothing
// when it stays: a left button in the view (inside) is a click, on a plug-in window a plug-in
// click; a move, a middle-button release or a left button elsewhere changes nothing; any other
// mouse message ends the action.
[[nodiscard]] std::optional<int> GestureAfterMouse(unsigned message, bool inside_view,
                                                   bool on_plugin) noexcept;

// The facts a NewWindow3 request is judged on.
struct NewWindow3Request {
  std::uint32_t flags = 0;         // NWMF_*
  bool has_url_context = false;    // the page that asks: a non-empty string
  bool user_input_active = false;  // a held key, or the gesture state
  bool ctrl_held = false;
  int gesture = kNoGesture;
  std::uint16_t filter_switch = 1;  // 0: block whatever the engine says unless the user acts
};

inline constexpr std::uint32_t kNwmfUnloading = 0x1;
inline constexpr std::uint32_t kNwmfUserInited = 0x2;
inline constexpr std::uint32_t kNwmfFirst = 0x4;
inline constexpr std::uint32_t kNwmfHtmlDialog = 0x20;

// True when the window is cancelled.
[[nodiscard]] bool BlockNewWindow3(const NewWindow3Request& request) noexcept;

// NewWindow and NewWindow2: cancelled unless a NewWindow3 has been seen in this process (it then
// decides) or the user is acting.
[[nodiscard]] constexpr bool BlockNewWindow2(bool new_window3_seen,
                                             bool user_input_active) noexcept {
  return !new_window3_seen && !user_input_active;
}

}  // namespace popup

#endif  // TESSEL_INTERCEPTION_POPUP_RULES_H_
