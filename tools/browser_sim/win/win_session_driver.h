// WinSessionDriver: the Session's platform on Windows: the host process and its exit, the pipe
// (SimChannel), the frame and tab windows, screenshots, timers on the UI thread's loop and a
// high-resolution clock. Everything but the pipe's IO runs on the UI thread.
#ifndef TESSEL_TOOLS_BROWSER_SIM_WIN_WIN_SESSION_DRIVER_H_
#define TESSEL_TOOLS_BROWSER_SIM_WIN_WIN_SESSION_DRIVER_H_

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/win/event_watcher.h"
#include "base/win/message_loop.h"
#include "tools/browser_sim/session.h"
#include "tools/browser_sim/session_driver.h"
#include "tools/browser_sim/win/frame_window.h"
#include "tools/browser_sim/win/host_process.h"
#include "tools/browser_sim/win/screenshot.h"
#include "tools/browser_sim/win/sim_channel.h"

namespace standin {
class StandinChannel;
}  // namespace standin

namespace browser_sim {

// Milliseconds since construction, from the performance counter.
class SessionClock {
 public:
  SessionClock() noexcept;
  [[nodiscard]] double NowMs() const noexcept;
  // A performance-counter value (of any process of the machine) on this clock.
  [[nodiscard]] double MsOfCounter(std::int64_t counter) const noexcept;

 private:
  LARGE_INTEGER start_ = {};
  LARGE_INTEGER frequency_ = {};
};

// A channel id no other session uses: "<this process id>.<counter>", so that the host reads this
// process's id as the browser's.
[[nodiscard]] std::string NewChannelId();

class WinSessionDriver final : public SessionDriver,
                               private SimChannel::Delegate,
                               private base::EventWatcher::Delegate {
 public:
  struct Options {
    std::wstring host_program;
    // Run the host from a copy in this folder (its debug.log is then this session's); empty: run
    // it where it is.
    std::wstring host_copy_directory;
    // The file the stand-in control logs to (TESSEL_STANDIN_LOG of the host); empty: none.
    std::wstring control_log;
  };

  // loop: the UI thread's loop, which runs the session; frame: the browser's windows.
  WinSessionDriver(Options options, base::MessageLoop* loop, FrameWindow* frame,
                   const SessionClock* clock);
  ~WinSessionDriver() override;

  void set_session(Session* session) noexcept { session_ = session; }

  // SessionDriver
  double NowMs() override { return clock_->NowMs(); }
  std::int64_t WallClockSeconds() override;
  std::optional<HostStart> StartHost(std::string_view extra_arguments, bool cache_removal) override;
  bool Send(std::unique_ptr<IPC::Message> message) override;
  void ClosePipe() override;
  void TerminateHost() override;
  std::string ReadHostDebugLog() override;
  std::optional<std::uint32_t> CreateTabWindow(std::int32_t routing_id) override;
  void ResizeTabWindow(std::int32_t routing_id, int width, int height) override;
  void CloseTabWindow(std::int32_t routing_id) override;
  void SetTabTitle(std::int32_t routing_id, const std::u16string& title) override;
  bool TakeScreenshot(const std::string& path) override;
  void StartTimer(int delay_ms, int token) override;
  void Finished() override;
  std::vector<ChildWindow> TabChildWindows(std::int32_t routing_id) override;
  std::vector<ControlLogLine> ReadControlLog() override;
  bool PressKey(std::int32_t routing_id, unsigned key, bool ctrl, bool shift, bool alt) override;
  bool Click(std::int32_t routing_id, unsigned button, int x, int y, bool ctrl, bool shift,
             bool alt) override;
  std::optional<std::string> ControlRequest(std::int32_t routing_id,
                                            const std::vector<std::string>& fields,
                                            std::string* error) override;
  bool PostToHostWindow(bool main_window, std::int32_t routing_id, std::uint32_t message,
                        std::uint64_t wparam, std::int64_t lparam) override;
  HostFigures MeasureHost() override;
  bool FocusBrowserWindow() override;
  // The stand-in control's picture in a tab, placed where its window is on the screen; nullopt
  // when the tab shows no control of another process or the control cannot draw it.
  std::optional<ScreenPatch> ControlPicture(std::int32_t routing_id,
                                            const std::wstring& scratch_path);
  gfx::Rect WindowRect(std::uint32_t window) const override;
  gfx::Rect RootWindowRect(std::uint32_t window) const override;

 private:
  // SimChannel::Delegate
  void OnChannelConnected(std::int32_t peer_pid, double t_ms) override;
  void OnChannelMessage(std::unique_ptr<IPC::Message> message, double t_ms) override;
  void OnChannelError(double t_ms) override;
  // base::EventWatcher::Delegate: the host process ended.
  void EventSignalled(HANDLE process) override;

  // The program to start: the host, or its copy.
  std::optional<std::wstring> HostProgramToRun();
  // Tells the session the host's exit code, once.
  void ReportHostExit(DWORD code);

  Options options_;
  base::MessageLoop* loop_;
  FrameWindow* frame_;
  const SessionClock* clock_;
  Session* session_ = nullptr;
  std::unique_ptr<SimChannel> channel_;
  std::unique_ptr<HostProcess> host_;
  base::EventWatcher host_watcher_;
  bool host_exit_reported_ = false;
  std::unique_ptr<standin::StandinChannel> standin_;  // connected on first use, per host
  std::uint64_t control_log_offset_ = 0;
  std::string control_log_partial_;  // a line the stand-in has not finished writing
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_WIN_WIN_SESSION_DRIVER_H_
