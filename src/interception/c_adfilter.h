// CAdfilter: the pop-up filter. Embedded in every view's event sink, it sees each event of the
// control first and cancels new windows that no user action explains (popup_rules.h). What
// counts as a user action is tracked, process-wide, from the mouse messages of the control
// threads (TrackGesture) and the keys held when a request comes.
#ifndef TESSEL_INTERCEPTION_C_ADFILTER_H_
#define TESSEL_INTERCEPTION_C_ADFILTER_H_

#include <oaidl.h>
#include <windows.h>

#include <cstdint>

class CAdfilter {
 public:
  // The filter's switch. 1: a NewWindow3 request is judged with the engine's own flags (a window
  // the engine marks as the user's is allowed). 0 would block every window not opened while the
  // user acts, whatever the engine says. Not a setting: nothing in the browser sets it.
  static constexpr std::uint16_t kDefaultSwitch = 1;

  CAdfilter() = default;
  CAdfilter(const CAdfilter&) = delete;
  CAdfilter& operator=(const CAdfilter&) = delete;
  virtual ~CAdfilter() = default;

  // Control thread, before the sink handles an event: true when the event is consumed (a new
  // window cancelled). Arguments of the wrong count or type are never read.
  [[nodiscard]] bool FilterEvent(DISPID id, DISPPARAMS* params) noexcept;

  // Control thread, for each mouse message the thread's pre-translation does not consume.
  static void TrackGesture(const MSG& message, HWND host) noexcept;
  // A held Shift, Enter, Space or Ctrl, or else the gesture state.
  [[nodiscard]] static int UserInputActive() noexcept;
  // The gesture state: the hosting window sets a click before it runs a command for the user.
  static void SetGesture(int state) noexcept;
  [[nodiscard]] static int gesture() noexcept;
  [[nodiscard]] static bool new_window3_seen() noexcept;
  // The process's state as at start (for tests that play several sessions in one process).
  static void ResetProcessState() noexcept;

 private:
  [[nodiscard]] bool FilterNewWindow2(DISPPARAMS& params, UINT count, UINT cancel_index) noexcept;
  [[nodiscard]] bool FilterNewWindow3(DISPPARAMS& params) noexcept;

  std::uint16_t switch_ = kDefaultSwitch;
};

#endif  // TESSEL_INTERCEPTION_C_ADFILTER_H_
