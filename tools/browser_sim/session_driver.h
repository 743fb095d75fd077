// SessionDriver: what a Session needs from the platform: the host process and its pipe, the
// browser's windows, a clock and timers. The Windows side implements it with real processes,
// pipes and windows; tests implement it with fakes.
#ifndef TESSEL_TOOLS_BROWSER_SIM_SESSION_DRIVER_H_
#define TESSEL_TOOLS_BROWSER_SIM_SESSION_DRIVER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/ipc_message.h"
#include "tools/browser_sim/browser_model.h"

namespace browser_sim {

struct HostStart {
  std::uint32_t pid = 0;
  std::uint32_t browser_pid = 0;  // this process: what the browser's hello carries
  std::string channel_id;         // empty in the cache-removal mode (no pipe)
  std::string command_line;       // as given to the process, for the trace
  double started_ms = -1;         // NowMs() just before the process was created
};

// A child window of a tab window, as the browser sees it.
struct ChildWindow {
  std::uint64_t handle = 0;
  std::string class_name;
  std::string title;
  int width = 0;  // of the window rectangle
  int height = 0;
  bool visible = false;
  std::uint64_t browser_ptr = 0;  // its "BROWSER_PTR" property, 0 when none
};

// The host process as another process sees it.
struct HostFigures {
  std::int64_t handles = -1;
  std::int64_t threads = -1;
  std::int64_t private_bytes = -1;            // the system's counter
  std::int64_t committed_private_bytes = -1;  // the committed private regions of the address space
  std::int64_t heap_bytes = -1;  // asked of the stand-in control inside the host, when there is one
  std::int64_t socket_handles = -1;  // the sockets among the handles (asked of the stand-in too)
  std::string handle_types;          // "TYPE COUNT ..." of the host's handles
};

class SessionDriver : public WindowGeometry {
 public:
  // Milliseconds since the session began: the clock of the trace.
  [[nodiscard]] virtual double NowMs() = 0;
  // Seconds since 1970, for cookie expiry.
  [[nodiscard]] virtual std::int64_t WallClockSeconds() = 0;

  // Creates the pipe of a fresh channel and starts the host with "--channel=<id>" and
  // extra_arguments; with cache_removal, starts it with extra_arguments only and no pipe. Nothing
  // when either step failed.
  virtual std::optional<HostStart> StartHost(std::string_view extra_arguments,
                                             bool cache_removal) = 0;
  // Writes a message to the pipe; false when the pipe is not open.
  virtual bool Send(std::unique_ptr<IPC::Message> message) = 0;
  virtual void ClosePipe() = 0;
  virtual void TerminateHost() = 0;
  // The host's "debug.log" ("" when there is none).
  [[nodiscard]] virtual std::string ReadHostDebugLog() = 0;

  // A tab window for a view, inside the frame window; its handle, or nothing on failure.
  virtual std::optional<std::uint32_t> CreateTabWindow(std::int32_t routing_id) = 0;
  virtual void ResizeTabWindow(std::int32_t routing_id, int width, int height) = 0;
  // The browser closed the view's tab: its window leaves the frame (it is hidden, not destroyed,
  // while the host may still have windows in it).
  virtual void CloseTabWindow(std::int32_t routing_id) = 0;
  // The title the tab's page reported, for the tab strip.
  virtual void SetTabTitle(std::int32_t /*routing_id*/, const std::u16string& /*title*/) {}
  // Writes a PNG of the frame window; false on failure.
  virtual bool TakeScreenshot(const std::string& path) = 0;

  // The direct child windows of the view's tab window (open or closed tab).
  [[nodiscard]] virtual std::vector<ChildWindow> TabChildWindows(std::int32_t /*routing_id*/) {
    return {};
  }
  // The lines the stand-in control of the host has logged since the previous call (complete
  // lines only), each with the session time it was logged at (-1 when unknown).
  struct ControlLogLine {
    std::string text;
    double t_ms = -1;
  };
  [[nodiscard]] virtual std::vector<ControlLogLine> ReadControlLog() { return {}; }
  // Posts a key's down and up messages to the innermost window in the view's tab window, with
  // the modifiers held in that window's thread's key state; false when there is no such window.
  virtual bool PressKey(std::int32_t /*routing_id*/, unsigned /*key*/, bool /*ctrl*/,
                        bool /*shift*/, bool /*alt*/) {
    return false;
  }
  // Posts a mouse move and a button's down and up (0 left, 1 middle, 2 right) at a client point
  // of the innermost window in the view's tab window, with the modifiers held as for PressKey.
  virtual bool Click(std::int32_t /*routing_id*/, unsigned /*button*/, int /*x*/, int /*y*/,
                     bool /*ctrl*/, bool /*shift*/, bool /*alt*/) {
    return false;
  }
  // A request of the stand-in control's test channel for the control in the view's tab window
  // (its id inserted after the first field); the reply's payload, or nothing (*error: why).
  virtual std::optional<std::string> ControlRequest(std::int32_t /*routing_id*/,
                                                    const std::vector<std::string>& /*fields*/,
                                                    std::string* error) {
    *error = "no stand-in control here";
    return std::nullopt;
  }
  // Posts a window message from this process to the host's window "main" (main_window) or to
  // the hosting window in the view's tab; false when the window is not found or the post fails.
  virtual bool PostToHostWindow(bool /*main_window*/, std::int32_t /*routing_id*/,
                                std::uint32_t /*message*/, std::uint64_t /*wparam*/,
                                std::int64_t /*lparam*/) {
    return false;
  }
  [[nodiscard]] virtual HostFigures MeasureHost() { return {}; }
  // Gives the keyboard focus to the browser's own frame window; false when it cannot.
  virtual bool FocusBrowserWindow() { return false; }

  // Session::OnTimer(token) after delay_ms.
  virtual void StartTimer(int delay_ms, int token) = 0;
  // The session has ended (passed or not); nothing more will be asked.
  virtual void Finished() = 0;
};

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_SESSION_DRIVER_H_
