// Session: one run of a scenario against the engine host. It carries out the steps in order,
// answers every synchronous request of the host from the BrowserModel, follows the host's reports,
// reacts as a browser does (a page's new window gets a tab window and ViewMsg_AttachToParent;
// ViewHostMsg_Close gets ViewMsg_CloseView), writes the trace and checks the expectations.
//
// The session is driven by events from its SessionDriver, all on one thread: Start, then messages,
// the hello, channel errors, the host's exit and timers, until the driver is told Finished. After
// the last step (or the first failure) the session ends the way a browser does: it closes the pipe
// if the host still runs and waits for the host to exit, which must exit with code 0.
#ifndef TESSEL_TOOLS_BROWSER_SIM_SESSION_H_
#define TESSEL_TOOLS_BROWSER_SIM_SESSION_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ipc/ipc_message.h"
#include "tools/browser_sim/browser_model.h"
#include "tools/browser_sim/message_fields.h"
#include "tools/browser_sim/scenario.h"
#include "tools/browser_sim/session_driver.h"
#include "tools/browser_sim/trace_writer.h"

namespace browser_sim {

struct SessionOptions {
  // Screenshot of the frame window after the last step; empty: none.
  std::string screenshot_at_end;
  // Where "screenshot" steps without a file name write ("<dir>/screenshot-<line>.png").
  std::string screenshot_directory;  // also where page thumbnails are written as PNG files
  // $NAME values (SERVER, PORT, PROFILE and the command line's); the session adds HOST_PID and
  // CHANNEL when it starts the host.
  Variables variables;
  int default_timeout_ms = 10000;
  // How long the host may take to exit once the pipe is closed at the end.
  int exit_timeout_ms = 15000;
};

class Session {
 public:
  // Every pointer must outlive the session. progress receives one line per step.
  Session(Scenario scenario, SessionOptions options, BrowserModel* model, SessionDriver* driver,
          TraceWriter* trace, std::ostream* progress);

  void Start();

  // Events from the driver; t_ms is when the message arrived, on the driver's clock.
  void OnConnected(std::int32_t peer_pid, double t_ms);
  void OnMessage(const IPC::Message& message, double t_ms);
  void OnChannelError();
  void OnHostExit(std::uint32_t exit_code);
  void OnTimer(int token);
  // A window message from the host reached one of the browser's tab windows.
  void OnWindowMessage(std::int32_t routing_id, std::uint32_t message, std::uint64_t wparam,
                       std::int64_t lparam);

  [[nodiscard]] bool finished() const noexcept { return finished_; }
  [[nodiscard]] bool passed() const noexcept { return finished_ && failures_.empty(); }
  [[nodiscard]] const std::vector<std::string>& failures() const noexcept { return failures_; }
  // A few lines for people: what happened, what was checked, the result.
  [[nodiscard]] std::string Summary() const;

  // Times from the host's start, in milliseconds (negative: not seen).
  [[nodiscard]] double hello_after_ms() const noexcept { return Since(hello_ms_); }
  [[nodiscard]] double profile_request_after_ms() const noexcept {
    return Since(profile_request_ms_);
  }

 private:
  enum class WaitKind { kNone, kTimer, kMessage, kQuiet, kHostExit, kFinalExit, kPoll };
  // What a polled check found: its condition met, not yet, or broken for good.
  enum class PollResult { kMet, kNotYet, kBroken };
  enum class Outcome { kDone, kWaiting, kFailed };

  struct Received {
    double t_ms = 0;
    std::int32_t routing = 0;
    MessageFields fields;
  };

  struct Pending {
    WaitKind kind = WaitKind::kNone;
    const Step* step = nullptr;
    std::size_t from = 0;  // first received index that counts
    int token = 0;
    double deadline_ms = 0;  // kPoll: when the check is decided
  };

  // One entry of the stand-in control's call log.
  struct ControlEntry {
    double t_ms = -1;
    std::int64_t seq = 0;
    std::string control;
    std::string kind;
    std::string name;
    std::map<std::string, std::string> fields;
  };

  void RunSteps();
  Outcome Execute(const Step& step);
  Outcome SendToHost(const Step& step, std::unique_ptr<IPC::Message> message);
  Outcome Wait(const Step& step, WaitKind kind, int delay_ms, std::size_t from);
  void Resolve();
  Outcome Fail(const Step& step, const std::string& reason);
  void BeginEnd();
  void Finish();

  void Record(const IPC::Message& message, double t_ms);
  void React(const IPC::Message& message);
  void CheckPending(std::size_t index);
  // Whether a received message meets an expect step; *why says what differed when the name
  // matched but a condition did not.
  bool Matches(const Step& step, const Received& received, std::string* why);
  // The first received index an expectation may match for a message on that routing id: after
  // the previous match overall and after the previous match for that tab.
  std::size_t FirstToMatch(std::int32_t routing) const;
  // Whether a received message may still be matched: not matched or passed over, overall or for
  // its tab.
  bool Eligible(std::size_t index) const;
  void TakeMatch(std::size_t index);
  Outcome ExpectOnTabs(const Step& step);
  // A received message for the pending "on tabs N to M" expectation.
  void CheckPendingTabs(std::size_t index);
  std::string ExpectTimeoutReport(const Step& step);
  // Ends a wait for a message: counts the expectation or reports the look.
  void Matched(const Step& step, const Received& received);
  void NotSeen(const Step& step, const std::string& why);
  std::optional<std::string> Expand(const Step& step, const std::string& text);
  std::optional<GURL> ExpandUrl(const Step& step, const std::string& text, Outcome* failure);
  Tab* TabOf(const Step& step, Outcome* failure);
  double Since(double t_ms) const noexcept { return t_ms < 0 ? -1 : t_ms - host_start_ms_; }
  void Progress(const std::string& line);

  // The checks of the host's windows and its control (session_host_checks.cc).
  Outcome ExecuteHostStep(const Step& step);
  Outcome StartPoll(const Step& step);
  void OnPollTimer();
  PollResult Poll(const Step& step, std::string* why);
  PollResult PollWindow(const Step& step, std::string* why);
  PollResult PollControl(const Step& step, std::string* why);
  bool ControlEntryMatches(const Step& step, const ControlEntry& entry, std::string* why);
  // Reads what the stand-in logged since the last call into control_log_ and the trace.
  void ReadControlLog();

  Scenario scenario_;
  SessionOptions options_;
  BrowserModel* model_;
  SessionDriver* driver_;
  TraceWriter* trace_;
  std::ostream* progress_;

  std::size_t pc_ = 0;
  Pending pending_;
  int next_token_ = 1;
  int default_timeout_ms_;
  std::vector<Received> received_;
  std::size_t cursor_ = 0;  // received messages before it were matched or passed over
  // Per routing id: its messages before it were matched or passed over ("on tabs" expectations
  // move these without moving cursor_).
  std::map<std::int32_t, std::size_t> tab_cursor_;
  // The tabs the last "on tabs N to M" expectation has not seen yet.
  std::set<std::int32_t> tabs_left_;
  std::vector<std::string> failures_;
  std::vector<std::string> notes_;
  std::vector<std::string> looked_for_;  // what "look for" steps saw or did not see
  std::map<std::string, int> counts_in_;
  std::map<std::string, int> counts_out_;
  int expectations_met_ = 0;
  int steps_run_ = 0;

  bool host_started_ = false;
  bool host_running_ = false;
  bool pipe_open_ = false;
  std::optional<std::uint32_t> exit_code_;
  HostStart host_;
  double host_start_ms_ = 0;
  double hello_ms_ = -1;
  double profile_request_ms_ = -1;
  std::int32_t next_find_id_ = 1;
  std::int32_t next_favicon_id_ = 1;
  int thumbnails_written_ = 0;
  struct WindowMessage {
    std::int32_t tab = 0;
    std::uint32_t message = 0;
    std::uint64_t wparam = 0;
    std::int64_t lparam = 0;
  };
  PollResult PollWindowMessage(const Step& step, std::string* why);
  std::vector<WindowMessage> window_messages_;
  std::size_t window_message_cursor_ = 0;
  std::vector<ControlEntry> control_log_;
  std::size_t control_cursor_ = 0;  // entries before it were matched or passed over
  bool ending_ = false;
  bool finished_ = false;
};

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_SESSION_H_
