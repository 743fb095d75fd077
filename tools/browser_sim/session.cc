/*
 * Runs one parsed scenario against a browser host process, playing the browser's side of the pipe
 * and recording everything it sees in a trace. RunSteps executes steps in order until one must
 * wait; such a step stores a Pending record with a fresh timer token, and the driver's callbacks
 * (OnConnected, OnMessage, OnChannelError, OnHostExit, OnTimer) either resolve it, which resumes
 * RunSteps, or fail it. Each incoming message goes into received_; expectations match them in
 * arrival order through a global cursor_ and a per-routing-id tab_cursor_, so no message is
 * matched twice. A failure or the last step leads to BeginEnd, which closes the pipe and waits for
 * the host to exit, then Finish writes the closing event and Summary reports the run.
 */
#include "tools/browser_sim/session.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <utility>

#include "ipc/messages/hello_message.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/messages/view_messages.h"
#include "tools/browser_sim/message_builder.h"
#include "tools/browser_sim/png_writer.h"

namespace browser_sim {
namespace {

// Rounds to whole milliseconds, e.g. 1234.6 becomes "1235 ms".
std::string Milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.0f ms", ms);
  return text;
}

// Fixed width of eight with three decimals, e.g. 12500 ms becomes "  12.500 s", so the progress
// lines' step texts start in one column.
std::string Seconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof(text), "%8.3f s", ms / 1000);
  return text;
}

// An empty name means the decoder knew no name for the message's type.
std::string DescribeReceived(const std::string& name, std::int32_t routing, double t_ms) {
  return (name.empty() ? std::string("(unknown type)") : name) + " (routing " +
         std::to_string(routing) + ", at " + Milliseconds(t_ms) + ")";
}

// Microseconds since 1601, the browser's time stamp of a navigation request.
std::int64_t RequestTime(std::int64_t unix_seconds) {
  // Seconds between the two epochs; e.g. a Unix time of 0 gives (0 + 11644473600) * 1000000 =
  // 11644473600000000 microseconds.
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  return (unix_seconds + kSecondsFrom1601To1970) * 1000000;
}

}  // namespace

// default_timeout_ms_ is initialized from options_ after options_ has been moved in, which works
// only while default_timeout_ms_ is declared after options_ in the class, since members initialize
// in declaration order.
Session::Session(Scenario scenario, SessionOptions options, BrowserModel* model,
                 SessionDriver* driver, TraceWriter* trace, std::ostream* progress)
    : scenario_(std::move(scenario)),
      options_(std::move(options)),
      model_(model),
      driver_(driver),
      trace_(trace),
      progress_(progress),
      default_timeout_ms_(options_.default_timeout_ms) {}

void Session::Progress(const std::string& line) {
  // The stream is optional; each line is flushed so that someone watching sees a step as soon as
  // it starts.
  if (progress_) *progress_ << line << "\n" << std::flush;
}

void Session::Start() {
  // Steps run at once and synchronously until the first one that has to wait for the host or a
  // timer.
  trace_->WriteEvent(driver_->NowMs(), "session_start", {{"title", scenario_.title}});
  RunSteps();
}

// --- Steps --------------------------------------------------------------------------------------

void Session::RunSteps() {
  // The loop stops once the session is ending, once a step has left a wait pending, or after the
  // last step. pc_ moves past the step before it runs, so when a wait resolves, RunSteps continues
  // with the next step.
  while (!ending_ && pending_.kind == WaitKind::kNone && pc_ < scenario_.steps.size()) {
    const Step& step = scenario_.steps[pc_++];
    ++steps_run_;
    trace_->WriteEvent(driver_->NowMs(), "step",
                       {{"line", std::int64_t{step.line}}, {"text", step.text}});
    // Titles and notes only go to the trace, not to the progress output.
    if (step.kind != StepKind::kNote && step.kind != StepKind::kTitle) {
      Progress(Seconds(driver_->NowMs()) + "  " + step.text);
    }
    // A waiting step has set pending_, and a failed one has already called BeginEnd through Fail,
    // so in both cases there is nothing more to do here.
    if (Execute(step) != Outcome::kDone) return;
  }
  // All steps are done with nothing pending: the session ends normally.
  if (!ending_ && pending_.kind == WaitKind::kNone) BeginEnd();
}

// Failure is reported through Fail, which already ends the session, so callers only have to return
// kFailed when nothing comes back.
std::optional<std::string> Session::Expand(const Step& step, const std::string& text) {
  std::string unknown;
  std::optional<std::string> expanded = Substitute(text, options_.variables, &unknown);
  if (!expanded) Fail(step, "unknown variable $" + unknown);
  return expanded;
}

// *failure is written only when expansion fails; the expanded text is not checked here for being a
// valid URL.
std::optional<GURL> Session::ExpandUrl(const Step& step, const std::string& text,
                                       Outcome* failure) {
  const std::optional<std::string> expanded = Expand(step, text);
  if (!expanded) {
    *failure = Outcome::kFailed;
    return std::nullopt;
  }
  return GURL(*expanded);
}

Tab* Session::TabOf(const Step& step, Outcome* failure) {
  // Only checks that the model knows the tab; it may already be closed.
  Tab* tab = model_->FindTab(step.tab);
  if (!tab) *failure = Fail(step, "there is no tab " + std::to_string(step.tab));
  return tab;
}

Session::Outcome Session::SendToHost(const Step& step, std::unique_ptr<IPC::Message> message) {
  if (!pipe_open_) return Fail(step, "the pipe to the host is not open");
  // The message is traced and counted before it is written, so a message whose write fails still
  // shows in the trace and in the summary's counts.
  trace_->WriteMessage(driver_->NowMs(), Direction::kOut, *message);
  ++counts_out_[DecodeFields(*message).name];
  if (!driver_->Send(std::move(message))) return Fail(step, "the message could not be written");
  return Outcome::kDone;
}

// Each wait gets a new token, and OnTimer ignores any timer whose token is not the current one, so
// a timer left over from an earlier, already resolved wait cannot end a later one. from is the
// index the next received message will have.
Session::Outcome Session::Wait(const Step& step, WaitKind kind, int delay_ms, std::size_t from) {
  pending_ = Pending{kind, &step, from, next_token_++};
  driver_->StartTimer(delay_ms, pending_.token);
  return Outcome::kWaiting;
}

// Clearing pending_ first lets RunSteps proceed; this is called from inside the driver's
// callbacks, so the following steps run within them.
void Session::Resolve() {
  pending_ = Pending{};
  RunSteps();
}

Session::Outcome Session::Fail(const Step& step, const std::string& reason) {
  const std::string failure =
      "line " + std::to_string(step.line) + " (" + step.text + "): " + reason;
  failures_.push_back(failure);
  trace_->WriteEvent(driver_->NowMs(), "failure",
                     {{"line", std::int64_t{step.line}}, {"reason", reason}});
  Progress("           FAILED: " + reason);
  // pending_ must be cleared before BeginEnd, which installs the final-exit wait; clearing it
  // afterwards would drop that wait and its timer would be ignored.
  pending_ = Pending{};
  BeginEnd();
  return Outcome::kFailed;
}

Session::Outcome Session::Execute(const Step& step) {
  Outcome outcome = Outcome::kDone;
  // Wall-clock seconds are used for cookie times, navigation request times and the end of a
  // cache-removal range.
  const std::int64_t now = driver_->WallClockSeconds();
  switch (step.kind) {
    case StepKind::kTitle:
      return Outcome::kDone;
    case StepKind::kNote: {
      const std::optional<std::string> text = Expand(step, step.argument);
      if (!text) return Outcome::kFailed;
      notes_.push_back(*text);
      trace_->WriteEvent(driver_->NowMs(), "note", {{"text", *text}});
      return Outcome::kDone;
    }
    case StepKind::kTimeout:
      // From here on, expects and look-fors without "within" wait this long.
      default_timeout_ms_ = *step.duration_ms;
      return Outcome::kDone;
    case StepKind::kStartHost: {
      if (host_started_) return Fail(step, "the host was started already");
      std::optional<std::string> arguments = Expand(step, step.argument);
      if (!arguments) return Outcome::kFailed;
      // Cache-removal mode: the step's number is the range start and now its end, e.g. number 1000
      // at time 2000 gives "--type=removecacheie --begintime=1000 --endtime=2000", followed by the
      // profile path when PROFILE is defined and then by the step's own arguments.
      if (step.flag) {
        const auto profile = options_.variables.find("PROFILE");
        std::string mode = "--type=removecacheie --begintime=" + std::to_string(step.number) +
                           " --endtime=" + std::to_string(now);
        if (profile != options_.variables.end()) {
          mode += " \"--profilepath=" + profile->second + "\"";
        }
        arguments = arguments->empty() ? mode : mode + " " + *arguments;
      }
      const double before_ms = driver_->NowMs();
      const std::optional<HostStart> start = driver_->StartHost(*arguments, step.flag);
      if (!start) return Fail(step, "the host could not be started");
      host_ = *start;
      // Times reported relative to the host's start use the driver's start time when it gives one
      // (not negative), otherwise the time just before the call.
      host_start_ms_ = host_.started_ms >= 0 ? host_.started_ms : before_ms;
      host_started_ = host_running_ = true;
      // In cache-removal mode the host has no pipe, so any step that sends or waits for messages
      // fails or reports a closed pipe.
      pipe_open_ = !step.flag;
      // Later steps can refer to the host as $HOST_PID and $CHANNEL.
      options_.variables["HOST_PID"] = std::to_string(host_.pid);
      options_.variables["CHANNEL"] = host_.channel_id;
      trace_->WriteEvent(host_start_ms_, "host_started",
                         {{"pid", std::int64_t{host_.pid}},
                          {"channel", host_.channel_id},
                          {"command_line", host_.command_line}});
      // The channel writes the browser's hello first, as soon as the host connects.
      if (pipe_open_) {
        // The hello is only traced and counted here, at the host's start time, because the channel
        // itself sends it.
        trace_->WriteMessage(host_start_ms_, Direction::kOut,
                             IPC::HelloMessage(static_cast<std::int32_t>(host_.browser_pid)));
        ++counts_out_["Hello"];
      }
      return Outcome::kDone;
    }
    case StepKind::kClosePipe:
      // The trace event is written even when the pipe was already closed.
      if (pipe_open_) driver_->ClosePipe();
      pipe_open_ = false;
      trace_->WriteEvent(driver_->NowMs(), "pipe_closed", {{"by", std::string("browser")}});
      return Outcome::kDone;
    case StepKind::kWait:
      // The step is resolved only by its timer token in OnTimer.
      return Wait(step, WaitKind::kTimer, *step.duration_ms, received_.size());
    case StepKind::kCreateTab: {
      // A routing id can be created only once, closed tabs included.
      if (model_->FindTab(step.tab))
        return Fail(step, "tab " + std::to_string(step.tab) + " exists");
      const std::optional<std::uint32_t> window = driver_->CreateTabWindow(step.tab);
      if (!window) return Fail(step, "the tab window could not be created");
      // The CreateView message takes its window, routing id and creation cookie from the tab the
      // model has just added.
      const Tab& tab = model_->AddTab(step.tab, *window, IPC::MSG_ROUTING_NONE);
      // The size the browser gives the view: its tab window's, as scenarios check it.
      const gfx::Rect tab_rect = driver_->WindowRect(*window);
      options_.variables["TAB_WIDTH_" + std::to_string(step.tab)] =
          std::to_string(tab_rect.width());
      options_.variables["TAB_HEIGHT_" + std::to_string(step.tab)] =
          std::to_string(tab_rect.height());
      ViewMsg_CreateView_Params params;
      params.parent_window = tab.window;
      params.routing_id = tab.routing_id;
      params.creation_cookie = tab.creation_cookie;
      return SendToHost(step, std::make_unique<ViewMsg_CreateView>(params));
    }
    case StepKind::kAttachTab: {
      Tab* tab = TabOf(step, &outcome);
      if (!tab) return outcome;
      // A window of 0 means the tab has no window yet, as for a view the page opened itself; a
      // window is then created for the tab's routing id.
      if (tab->window == 0) {
        const std::optional<std::uint32_t> window = driver_->CreateTabWindow(tab->routing_id);
        if (!window) return Fail(step, "the tab window could not be created");
        tab->window = *window;
      }
      return SendToHost(step, std::make_unique<ViewMsg_AttachToParent>(
                                  tab->routing_id, static_cast<std::int32_t>(tab->window)));
    }
    case StepKind::kCloseTab: {
      Tab* tab = TabOf(step, &outcome);
      if (!tab) return outcome;
      // Marking the tab closed first means a later ViewHostMsg_Close for it gets no second
      // CloseView from React.
      tab->closed = true;
      driver_->CloseTabWindow(tab->routing_id);
      return SendToHost(step, std::make_unique<ViewMsg_CloseView>(tab->routing_id));
    }
    case StepKind::kNavigate: {
      Tab* tab = TabOf(step, &outcome);
      if (!tab) return outcome;
      const std::optional<GURL> url = ExpandUrl(step, step.argument, &outcome);
      if (!url) return outcome;
      ViewMsg_Navigate_Params params;
      params.page_id = -1;  // a new navigation
      params.url = *url;
      params.transition = 1;       // typed
      params.navigation_type = 2;  // neither of the reloads
      params.request_time = RequestTime(now);
      return SendToHost(step, std::make_unique<ViewMsg_Navigate>(tab->routing_id, params));
    }
    case StepKind::kTravel: {
      Tab* tab = TabOf(step, &outcome);
      if (!tab) return outcome;
      // The page the browser's history holds there, as the tab committed it.
      const std::int64_t target = static_cast<std::int64_t>(tab->current) + step.number;
      if (tab->pages.empty() || target < 0 ||
          target >= static_cast<std::int64_t>(tab->pages.size())) {
        return Fail(step,
                    "tab " + std::to_string(step.tab) + " has no page there: it shows " +
                        (tab->pages.empty() ? std::string("none of its history")
                                            : "entry " + std::to_string(tab->current + 1) + " of " +
                                                  std::to_string(tab->pages.size())));
      }
      const auto index = static_cast<std::size_t>(target);
      ViewMsg_Navigate_Params params;
      params.page_id = tab->pages[index];
      params.current_history_offset = static_cast<std::int32_t>(tab->current);
      params.current_history_length = static_cast<std::int32_t>(tab->pages.size());
      params.url = GURL(tab->page_urls[index]);
      params.navigation_type = 2;  // neither of the reloads
      params.request_time = RequestTime(now);
      // The key depends only on the sign of the offset: negative goes back, anything else forward.
      params.history_key = step.number < 0 ? "back" : "forward";
      return SendToHost(step, std::make_unique<ViewMsg_Navigate>(tab->routing_id, params));
    }
    case StepKind::kReload:
      if (!TabOf(step, &outcome)) return outcome;
      // The routing id is the step's tab number as written; TabOf has only checked that such a tab
      // exists.
      return SendToHost(step, std::make_unique<ViewMsg_ReloadCurrentUrl>(step.tab));
    case StepKind::kStop:
      if (!TabOf(step, &outcome)) return outcome;
      return SendToHost(step, std::make_unique<ViewMsg_Stop>(step.tab));
    case StepKind::kFind: {
      if (!TabOf(step, &outcome)) return outcome;
      const std::optional<std::string> text = Expand(step, step.argument);
      if (!text) return Outcome::kFailed;
      FindOptions find_options;
      find_options.forward = !step.flag;
      // Each find gets the next id, so "stop finding" refers to the most recent find.
      return SendToHost(step, std::make_unique<ViewMsg_Find>(step.tab, next_find_id_++,
                                                             FromUtf8(*text), find_options));
    }
    case StepKind::kStopFind:
      if (!TabOf(step, &outcome)) return outcome;
      return SendToHost(step, std::make_unique<ViewMsg_StopFind>(step.tab, next_find_id_ - 1));
    case StepKind::kZoom:
      if (!TabOf(step, &outcome)) return outcome;
      return SendToHost(
          step, std::make_unique<ViewMsg_Zoom>(step.tab, static_cast<std::int32_t>(step.number)));
    case StepKind::kResize:
      if (!TabOf(step, &outcome)) return outcome;
      // The tab window is resized before the view is told its new size, with an empty rectangle as
      // the second area.
      driver_->ResizeTabWindow(step.tab, step.width, step.height);
      return SendToHost(step, std::make_unique<ViewMsg_ResizeView>(
                                  step.tab, gfx::Size(step.width, step.height), gfx::Rect()));
    case StepKind::kFocus:
      if (!TabOf(step, &outcome)) return outcome;
      // flag tells focus (true) from unfocus (false).
      return SendToHost(step, std::make_unique<ViewMsg_SetFocus>(step.tab, step.flag));
    case StepKind::kFocusBrowser:
      // As when the user clicks into the browser's own controls: the page loses the focus.
      if (!driver_->FocusBrowserWindow()) {
        return Fail(step, "the browser's window cannot take the focus");
      }
      return Outcome::kDone;
    case StepKind::kSetEncoding: {
      if (!TabOf(step, &outcome)) return outcome;
      const std::optional<std::string> name = Expand(step, step.argument);
      if (!name) return Outcome::kFailed;
      return SendToHost(step, std::make_unique<ViewMsg_SetPageEncoding>(step.tab, *name));
    }
    case StepKind::kCaptureThumbnail: {
      Tab* tab = TabOf(step, &outcome);
      if (!tab) return outcome;
      return SendToHost(
          step, std::make_unique<ViewMsg_CaptureThumbnail>(tab->routing_id, GURL(tab->url)));
    }
    case StepKind::kFetchFavicon: {
      if (!TabOf(step, &outcome)) return outcome;
      const std::optional<GURL> url = ExpandUrl(step, step.argument, &outcome);
      if (!url) return outcome;
      return SendToHost(
          step, std::make_unique<ViewMsg_FetchFavIcon>(step.tab, next_favicon_id_++, *url,
                                                       static_cast<std::int32_t>(step.number)));
    }
    case StepKind::kSetNextPageId:
      return SendToHost(
          step, std::make_unique<ViewMsg_SetNextPageId>(static_cast<std::int32_t>(step.number)));
    case StepKind::kZoomHostViews: {
      const std::optional<GURL> url = ExpandUrl(step, step.argument, &outcome);
      if (!url) return outcome;
      return SendToHost(step, std::make_unique<ViewMsg_ZoomHostViews>(
                                  *url, static_cast<std::int32_t>(step.number)));
    }
    case StepKind::kDiscardCache:
      return SendToHost(step, std::make_unique<ViewMsg_SetDiscardCache>(step.flag));
    case StepKind::kSendNamed:
    case StepKind::kSendMessage: {
      // A tab's routing id is the tab number; control and none use the channel's reserved routing
      // ids.
      const std::int32_t routing = step.target == Target::kTab       ? step.tab
                                   : step.target == Target::kControl ? IPC::MSG_ROUTING_CONTROL
                                                                     : IPC::MSG_ROUTING_NONE;
      std::unique_ptr<IPC::Message> message;
      std::string error;
      if (step.kind == StepKind::kSendNamed) {
        std::vector<std::string> values;
        for (const std::string& value : step.values) {
          const std::optional<std::string> expanded = Expand(step, value);
          if (!expanded) return Outcome::kFailed;
          values.push_back(*expanded);
        }
        // BuildBrowserMessage returns no message when it cannot build one and says why in error.
        message = BuildBrowserMessage(step.name, routing, values, step.cut_after, &error);
      } else {
        // The step's number is the raw message type; an empty payload gives a message with no
        // body.
        const std::optional<std::string> payload = DecodeHex(step.second_argument);
        if (!payload) {
          error = "the payload is not hex";
        } else {
          message =
              std::make_unique<IPC::Message>(routing, static_cast<std::uint32_t>(step.number));
          if (!payload->empty())
            message->WriteBytes(payload->data(), static_cast<int>(payload->size()));
        }
      }
      // Both ways of building leave message empty exactly when error has been set.
      if (!message) return Fail(step, error);
      return SendToHost(step, std::move(message));
    }
    case StepKind::kCookie: {
      const std::optional<GURL> url = ExpandUrl(step, step.argument, &outcome);
      if (!url) return outcome;
      const std::optional<std::string> line = Expand(step, step.second_argument);
      if (!line) return Outcome::kFailed;
      // A line that expires the cookie deletes it, as the browser's own deletion does.
      if (model_->cookies().SetCookie(*url, *line, CookieJar::Access::kNetwork, now) ==
          CookieJar::SetResult::kRejected) {
        return Fail(step, "the cookie jar does not take this cookie");
      }
      return Outcome::kDone;
    }
    case StepKind::kVisit: {
      const std::optional<GURL> url = ExpandUrl(step, step.argument, &outcome);
      if (!url) return outcome;
      model_->history().Add(*url);
      return Outcome::kDone;
    }
    case StepKind::kRefuseWindows:
      model_->settings().refuse_new_windows = step.flag;
      return Outcome::kDone;
    case StepKind::kAnswerEngine:
      model_->settings().engine = static_cast<std::int32_t>(step.number);
      return Outcome::kDone;
    case StepKind::kAnswerCookies:
      // The number holds the answer mode, in the order of the enum it is cast to.
      model_->settings().cookie_answer = static_cast<CookieAnswer>(step.number);
      return Outcome::kDone;
    case StepKind::kAnswerState:
      model_->settings().state_answer = static_cast<StateAnswer>(step.number);
      return Outcome::kDone;
    case StepKind::kExpect:
    case StepKind::kLookFor:
      // A range of tabs keeps its own progress across messages, in ExpectOnTabs.
      if (step.last_tab) return ExpectOnTabs(step);
      // With a tab, the search starts at the later of the global cursor and that tab's own cursor;
      // Eligible then skips any message that comes before its own routing id's cursor.
      for (std::size_t i = step.on_tab ? FirstToMatch(*step.on_tab) : cursor_; i < received_.size();
           ++i) {
        std::string why;
        if (Eligible(i) && Matches(step, received_[i], &why)) {
          TakeMatch(i);
          Matched(step, received_[i]);
          return Outcome::kDone;
        }
      }
      // A look-for with a closed pipe is only reported, and the scenario continues.
      if (!pipe_open_ && step.kind == StepKind::kLookFor) {
        NotSeen(step, "the pipe is closed");
        return Outcome::kDone;
      }
      // An expect of Hello keeps waiting even with the pipe closed, since the hello comes from the
      // connection itself; other expects fail at once, listing what did arrive.
      if (!pipe_open_ && step.name != "Hello") {
        return Fail(step,
                    "the pipe is closed: no more messages can come. " + ExpectTimeoutReport(step));
      }
      // Messages that arrive later are checked one at a time by CheckPending.
      return Wait(step, WaitKind::kMessage, step.duration_ms.value_or(default_timeout_ms_),
                  received_.size());
    case StepKind::kExpectNothing:
    case StepKind::kExpectNo:
      // Both kinds pass when their timer fires; CheckPending, OnChannelError and OnHostExit can
      // fail them first.
      return Wait(step, WaitKind::kQuiet, *step.duration_ms, received_.size());
    case StepKind::kExpectCookies: {
      const std::optional<GURL> url = ExpandUrl(step, step.argument, &outcome);
      if (!url) return outcome;
      const std::optional<std::string> expected = Expand(step, step.second_argument);
      if (!expected) return Outcome::kFailed;
      const std::string actual = model_->cookies().GetCookies(
          *url, step.flag ? CookieJar::Access::kScript : CookieJar::Access::kNetwork, now);
      // The cookie line must match exactly, order and spacing included.
      if (actual != *expected) return Fail(step, "the cookies are \"" + actual + "\"");
      ++expectations_met_;
      return Outcome::kDone;
    }
    case StepKind::kExpectHostExit:
      if (!host_started_) return Fail(step, "the host was not started");
      if (exit_code_) {
        // The code is checked only when the step gave one; otherwise any exit passes.
        if (step.has_number && *exit_code_ != static_cast<std::uint32_t>(step.number)) {
          return Fail(step, "the host exited with code " + std::to_string(*exit_code_));
        }
        ++expectations_met_;
        return Outcome::kDone;
      }
      // The host has not exited yet: OnHostExit or the timer decides.
      return Wait(step, WaitKind::kHostExit, step.duration_ms.value_or(default_timeout_ms_),
                  received_.size());
    case StepKind::kExpectHostRunning:
      if (!host_started_) return Fail(step, "the host was not started");
      if (exit_code_) return Fail(step, "the host exited with code " + std::to_string(*exit_code_));
      if (!pipe_open_) return Fail(step, "the pipe to the host is closed");
      ++expectations_met_;
      return Outcome::kDone;
    case StepKind::kExpectEmptyDebugLog: {
      const std::string log = driver_->ReadHostDebugLog();
      // Any content fails, including whitespace alone.
      if (!log.empty()) return Fail(step, "the host's debug.log holds:\n" + log);
      ++expectations_met_;
      return Outcome::kDone;
    }
    case StepKind::kExpectWindow:
    case StepKind::kExpectNoWindow:
    case StepKind::kExpectControl:
    case StepKind::kExpectNoControl:
    case StepKind::kExpectWindowMessage:
    case StepKind::kExpectNoWindowMessage:
    case StepKind::kPressKey:
    case StepKind::kClick:
    case StepKind::kControlDoes:
    case StepKind::kPostWindow:
    case StepKind::kMeasureHost:
      return ExecuteHostStep(step);
    case StepKind::kScreenshot: {
      std::string path = step.argument;
      if (path.empty()) {
        path = options_.screenshot_directory + "/screenshot-" + std::to_string(step.line) + ".png";
      } else if (const std::optional<std::string> expanded = Expand(step, path)) {
        path = *expanded;
      } else {
        return Outcome::kFailed;
      }
      if (!driver_->TakeScreenshot(path)) return Fail(step, "no screenshot could be taken");
      trace_->WriteEvent(driver_->NowMs(), "screenshot", {{"path", path}});
      return Outcome::kDone;
    }
  }
  // Reached only for a kind that has no case above.
  return Outcome::kDone;
}

// --- Expectations -------------------------------------------------------------------------------

bool Session::Matches(const Step& step, const Received& received, std::string* why) {
  // A different name returns false with why left empty, so ExpectTimeoutReport uses only
  // same-named messages as near misses.
  if (received.fields.name != step.name) return false;
  // The routing id must lie in the closed range from on_tab to last_tab (or on_tab alone), e.g.
  // "on tabs 2 to 4" accepts routing 3 and rejects 5.
  if (step.on_tab && (received.routing < *step.on_tab ||
                      received.routing > step.last_tab.value_or(*step.on_tab))) {
    *why = "its routing id was " + std::to_string(received.routing);
    return false;
  }
  for (const FieldCondition& condition : step.conditions) {
    std::string unknown;
    // Values are expanded when matching, not when parsing, so variables set by earlier steps, such
    // as $TAB_WIDTH_N or $CONTROL, can be used.
    const std::optional<std::string> expected =
        Substitute(condition.value, options_.variables, &unknown);
    if (!expected) {
      *why = "unknown variable $" + unknown;
      return false;
    }
    const std::optional<std::string> actual = received.fields.Find(condition.field);
    // Nothing is found both when the message's parameters could not be decoded and when the field
    // is missing or not single; why tells the two apart.
    if (!actual) {
      *why = received.fields.decoded ? "it has no single field " + condition.field
                                     : "its parameters do not read";
      return false;
    }
    const bool met =
        condition.contains ? actual->find(*expected) != std::string::npos : *actual == *expected;
    if (!met) {
      *why = condition.field + " was \"" + *actual + "\"";
      return false;
    }
  }
  return true;
}

std::size_t Session::FirstToMatch(std::int32_t routing) const {
  const auto it = tab_cursor_.find(routing);
  // A tab's own cursor counts only where it is ahead of the global one.
  return it == tab_cursor_.end() ? cursor_ : std::max(cursor_, it->second);
}

bool Session::Eligible(std::size_t index) const {
  // A message is still available only if it comes at or after its own routing id's cursor.
  return index >= FirstToMatch(received_[index].routing);
}

void Session::TakeMatch(std::size_t index) {
  // Both cursors move past the match, e.g. a match at index 7 sets them to 8, so later
  // expectations never see that message again.
  cursor_ = index + 1;
  tab_cursor_[received_[index].routing] = index + 1;
}

Session::Outcome Session::ExpectOnTabs(const Step& step) {
  // tabs_left_ is a member so that CheckPendingTabs and the timeout report can pick up the same
  // range after the step starts waiting.
  tabs_left_.clear();
  for (std::int64_t tab = *step.on_tab; tab <= *step.last_tab; ++tab) {
    tabs_left_.insert(static_cast<std::int32_t>(tab));
  }
  // Only per-tab cursors move here, never cursor_, so messages of other tabs that lie between the
  // matches stay available, e.g. for "on tabs 1 to 3" with matches of tabs 1 and 3 at indices 4
  // and 6, tab 2 can still match index 5 or later.
  for (std::size_t i = cursor_; i < received_.size(); ++i) {
    const std::int32_t routing = received_[i].routing;
    std::string why;
    if (!tabs_left_.contains(routing) || !Eligible(i) || !Matches(step, received_[i], &why)) {
      continue;
    }
    tab_cursor_[routing] = i + 1;
    tabs_left_.erase(routing);
    if (tabs_left_.empty()) {
      Matched(step, received_[i]);
      return Outcome::kDone;
    }
  }
  if (!pipe_open_) {
    if (step.kind == StepKind::kLookFor) {
      NotSeen(step, "the pipe is closed");
      return Outcome::kDone;
    }
    return Fail(step,
                "the pipe is closed: no more messages can come. " + ExpectTimeoutReport(step));
  }
  return Wait(step, WaitKind::kMessage, step.duration_ms.value_or(default_timeout_ms_),
              received_.size());
}

void Session::CheckPendingTabs(std::size_t index) {
  const Step& step = *pending_.step;
  const Received& received = received_[index];
  std::string why;
  // No Eligible check is needed: the message is the newest one, after every cursor.
  if (!tabs_left_.contains(received.routing) || !Matches(step, received, &why)) return;
  tab_cursor_[received.routing] = index + 1;
  tabs_left_.erase(received.routing);
  if (!tabs_left_.empty()) return;
  Matched(step, received);
  Resolve();
}

std::string Session::ExpectTimeoutReport(const Step& step) {
  std::string report;
  std::string near_miss;
  int listed = 0;
  // Lists at most twelve of the messages since the global cursor, and keeps the first message with
  // the step's name that failed a condition, along with its reason.
  for (std::size_t i = cursor_; i < received_.size(); ++i) {
    const Received& r = received_[i];
    std::string why;
    if (near_miss.empty() && r.fields.name == step.name && !Matches(step, r, &why)) {
      near_miss = DescribeReceived(r.fields.name, r.routing, r.t_ms) + ": " + why;
    }
    if (listed++ < 12) {
      report += (report.empty() ? "" : ", ") + DescribeReceived(r.fields.name, r.routing, r.t_ms);
    }
  }
  // listed counts every message, so more than twelve adds "...".
  if (listed > 12) report += ", ...";
  std::string text = report.empty() ? "nothing arrived since the previous match"
                                    : "since the previous match: " + report;
  if (step.last_tab) {
    // Which tabs of the range did not send it.
    std::string missing;
    int count = 0;
    // The tabs of the range that are still missing, also at most twelve.
    for (const std::int32_t tab : tabs_left_) {
      if (count++ < 12) missing += (missing.empty() ? "" : ", ") + std::to_string(tab);
    }
    if (count > 12) missing += ", ...";
    text = std::to_string(count) + " of the tabs did not send it (" + missing + "); " + text;
  }
  if (!near_miss.empty()) text += "; closest: " + near_miss;
  return text;
}

// A look-for records how long after the host's start the message came; an expect counts as met.
void Session::Matched(const Step& step, const Received& received) {
  if (step.kind == StepKind::kLookFor) {
    looked_for_.push_back(step.name + ": came " + Milliseconds(Since(received.t_ms)) +
                          " after the host's start");
    trace_->WriteEvent(driver_->NowMs(), "looked_for",
                       {{"line", std::int64_t{step.line}}, {"seen", true}});
  } else {
    ++expectations_met_;
  }
}

void Session::NotSeen(const Step& step, const std::string& why) {
  looked_for_.push_back(step.name + ": did not come (" + why + ")");
  trace_->WriteEvent(driver_->NowMs(), "looked_for",
                     {{"line", std::int64_t{step.line}}, {"seen", false}, {"why", why}});
  // A look-for that saw nothing is no failure, only noted in the summary and the trace.
  Progress("           not seen: " + why);
}

void Session::CheckPending(std::size_t index) {
  // Timer, host-exit and final-exit waits do not react to messages.
  if (pending_.kind != WaitKind::kMessage && pending_.kind != WaitKind::kQuiet) return;
  const Step& step = *pending_.step;
  const Received& received = received_[index];
  std::string why;
  if (pending_.kind == WaitKind::kMessage) {
    // The messages before this one were looked at when the step began or as they came; this one
    // is after every match so far.
    if (step.last_tab) {
      CheckPendingTabs(index);
    } else if (Matches(step, received, &why)) {
      TakeMatch(index);
      Matched(step, received);
      Resolve();
    }
    return;
  }
  // A quiet wait considers only messages that arrived after it began.
  if (index < pending_.from) return;
  // "expect nothing" fails on any message at all; "expect no NAME" only on a matching one.
  if (step.kind == StepKind::kExpectNothing) {
    Fail(step, DescribeReceived(received.fields.name, received.routing, received.t_ms) + " came");
  } else if (Matches(step, received, &why)) {
    Fail(step, DescribeReceived(received.fields.name, received.routing, received.t_ms) + " came");
  }
}

// --- Events -------------------------------------------------------------------------------------

void Session::Record(const IPC::Message& message, double t_ms) {
  // Every message is traced and recorded, whether or not an expectation needs it; unnamed types
  // are counted as "(unknown type)".
  trace_->WriteMessage(t_ms, Direction::kIn, message);
  Received received;
  received.t_ms = t_ms;
  received.routing = message.routing_id();
  received.fields = DecodeFields(message);
  ++counts_in_[received.fields.name.empty() ? "(unknown type)" : received.fields.name];
  // Only the first profile-path request counts, for the summary's timing.
  if (message.type() == ViewHostMsg_GetProfilePath::ID && profile_request_ms_ < 0) {
    profile_request_ms_ = t_ms;
  }
  received_.push_back(std::move(received));
}

void Session::OnConnected(std::int32_t peer_pid, double t_ms) {
  // After Finish the session ignores the driver's events.
  if (finished_) return;
  if (hello_ms_ < 0) hello_ms_ = t_ms;
  // The host's hello is built from its process id and recorded like any received message, so it
  // can be expected by name.
  Record(IPC::HelloMessage(peer_pid), t_ms);
  CheckPending(received_.size() - 1);
}

void Session::OnMessage(const IPC::Message& message, double t_ms) {
  if (finished_) return;
  // The reply or reaction is sent before pending expectations are checked, so steps that resume
  // within CheckPending already see the model as updated by this message.
  Record(message, t_ms);
  React(message);
  CheckPending(received_.size() - 1);
}

void Session::React(const IPC::Message& message) {
  const std::int64_t now = driver_->WallClockSeconds();
  // Synchronous requests are answered by the model; every other message is passed to the model to
  // observe and may trigger the browser's own reactions below.
  if (message.is_sync() && !message.is_reply()) {
    std::unique_ptr<IPC::Message> reply = model_->Answer(message, *driver_, now);
    // A request that arrived as the browser closed its pipe gets no answer, and none is traced.
    if (!reply || !pipe_open_) return;
    trace_->WriteMessage(driver_->NowMs(), Direction::kOut, *reply);
    const std::string name = DecodeFields(*reply).name;
    // Replies are counted apart from messages of the same name, e.g. "ViewHostMsg_GetCookies
    // (reply)".
    ++counts_out_[(name.empty() ? "(unknown type)" : name) + " (reply)"];
    driver_->Send(std::move(reply));
    return;
  }
  model_->Observe(message, now);
  if (message.type() == ViewHostMsg_UpdateTitle::ID) {
    // The tab strip shows the page's title, as a browser's does.
    if (const Tab* tab = model_->FindTab(message.routing_id())) {
      driver_->SetTabTitle(message.routing_id(), tab->title);
    }
  }
  if (message.type() == ViewHostMsg_Thumbnail::ID && !options_.screenshot_directory.empty()) {
    // Each page picture the host sends is kept as "thumbnail-<n>.png", for a person to look at.
    ViewHostMsg_Thumbnail::Dispatch(
        message, [&](const GURL&, const ThumbnailScore&, const SkBitmap& bitmap) {
          // Only 32-bit ARGB pictures with pixels are written.
          if (bitmap.config != SkBitmap::kARGB_8888_Config || bitmap.empty()) return;
          std::vector<std::uint8_t> rgb;
          rgb.reserve(static_cast<std::size_t>(bitmap.width) * bitmap.height * 3);
          // Of each four bytes, the third, second and first are kept in that order and the fourth
          // is dropped, e.g. 10, 20, 30, 255 becomes 30, 20, 10.
          for (std::size_t i = 0; i + 3 < bitmap.pixels.size(); i += 4) {
            rgb.push_back(bitmap.pixels[i + 2]);
            rgb.push_back(bitmap.pixels[i + 1]);
            rgb.push_back(bitmap.pixels[i]);
          }
          const std::string path = options_.screenshot_directory + "/thumbnail-" +
                                   std::to_string(++thumbnails_written_) + ".png";
          std::ofstream out(path, std::ios::binary);
          out << EncodePng(bitmap.width, bitmap.height, rgb);
          // The event is traced only when the file was written without error.
          if (out) trace_->WriteEvent(driver_->NowMs(), "thumbnail_png", {{"path", path}});
        });
  }
  std::unique_ptr<IPC::Message> answer;
  if (message.type() == ViewHostMsg_ShowView::ID) {
    // A page's new window: the browser gives it a tab window and attaches the view there.
    ViewHostMsg_ShowView::Dispatch(
        message, [&](std::int32_t routing_id, WindowOpenDisposition, const gfx::Rect&, bool) {
          Tab* tab = model_->FindTab(routing_id);
          // No window is made for an unknown tab, one that already has a window, or one already
          // closed.
          if (!tab || tab->window != 0 || tab->closed) return;
          const std::optional<std::uint32_t> window = driver_->CreateTabWindow(routing_id);
          if (!window) return;
          tab->window = *window;
          answer = std::make_unique<ViewMsg_AttachToParent>(routing_id,
                                                            static_cast<std::int32_t>(*window));
        });
  } else if (message.type() == ViewHostMsg_Close::ID) {
    // A page closed itself: the browser closes the view.
    Tab* tab = model_->FindTab(message.routing_id());
    // The closed flag keeps a tab from being closed twice, whether the scenario or the page closed
    // it first.
    if (tab && !tab->closed) {
      tab->closed = true;
      driver_->CloseTabWindow(tab->routing_id);
      answer = std::make_unique<ViewMsg_CloseView>(tab->routing_id);
    }
  }
  // An answer is dropped when the pipe is already closed, and then it is neither traced nor
  // counted.
  if (answer && pipe_open_) {
    trace_->WriteMessage(driver_->NowMs(), Direction::kOut, *answer);
    ++counts_out_[DecodeFields(*answer).name];
    driver_->Send(std::move(answer));
  }
}

void Session::OnChannelError() {
  if (finished_) return;
  // The event records whether the browser had closed the pipe itself before the error came.
  const bool was_open = pipe_open_;
  pipe_open_ = false;
  trace_->WriteEvent(driver_->NowMs(), "channel_error", {{"pipe_was_open", was_open}});
  if (pending_.kind == WaitKind::kQuiet && was_open) {
    // Waiting for nothing to happen: the host's end of the pipe going away is something.
    Fail(*pending_.step, "the pipe broke");
    return;
  }
  // A wait for Hello goes on, as in Execute; other expects fail at once, and a look-for is noted
  // and the scenario continues.
  if (pending_.kind == WaitKind::kMessage && pending_.step->name != "Hello") {
    const Step& step = *pending_.step;
    if (step.kind == StepKind::kLookFor) {
      NotSeen(step, "the pipe closed");
      Resolve();
    } else {
      Fail(step, "the pipe closed: no more messages can come. " + ExpectTimeoutReport(step));
    }
  }
}

void Session::OnHostExit(std::uint32_t exit_code) {
  if (finished_) return;
  // The code is kept so that a later "expect host exit" passes at once and Finish can judge it.
  host_running_ = false;
  exit_code_ = exit_code;
  trace_->WriteEvent(driver_->NowMs(), "host_exit", {{"code", std::int64_t{exit_code}}});
  // During the final wait the exit ends the session; a quiet wait fails only while the pipe is
  // open, since after the browser closed it the exit is expected.
  if (pending_.kind == WaitKind::kFinalExit) {
    Finish();
  } else if (pending_.kind == WaitKind::kQuiet && pipe_open_) {
    Fail(*pending_.step, "the host exited with code " + std::to_string(exit_code));
  } else if (pending_.kind == WaitKind::kHostExit) {
    const Step& step = *pending_.step;
    // With no code given, any exit meets the step.
    if (step.has_number && exit_code != static_cast<std::uint32_t>(step.number)) {
      Fail(step, "the host exited with code " + std::to_string(exit_code));
    } else {
      ++expectations_met_;
      Resolve();
    }
  }
}

void Session::OnTimer(int token) {
  // Timers of waits that have been resolved or replaced carry old tokens and are ignored.
  if (finished_ || token != pending_.token) return;
  if (pending_.kind == WaitKind::kPoll) {
    // Poll waits are served by OnPollTimer.
    OnPollTimer();
    return;
  }
  if (pending_.kind == WaitKind::kFinalExit) {  // the only wait that belongs to no step
    // The session still finishes, with this failure on top of any others.
    failures_.push_back("the host did not exit within " + Milliseconds(options_.exit_timeout_ms) +
                        " of the pipe's closing; it was terminated");
    driver_->TerminateHost();
    Finish();
    return;
  }
  if (pending_.kind == WaitKind::kNone || pending_.step == nullptr) return;
  const Step& step = *pending_.step;
  switch (pending_.kind) {
    case WaitKind::kTimer:
    case WaitKind::kQuiet:
      // The quiet time passed without a disallowed message, exit or pipe error, so the step is
      // met.
      if (pending_.kind == WaitKind::kQuiet) ++expectations_met_;
      Resolve();
      break;
    case WaitKind::kMessage:
      if (step.kind == StepKind::kLookFor) {
        NotSeen(step, "not within " + Milliseconds(step.duration_ms.value_or(default_timeout_ms_)));
        Resolve();
        break;
      }
      Fail(step, "not within " + Milliseconds(step.duration_ms.value_or(default_timeout_ms_)) +
                     "; " + ExpectTimeoutReport(step));
      break;
    case WaitKind::kHostExit:
      Fail(step, "the host still runs after " +
                     Milliseconds(step.duration_ms.value_or(default_timeout_ms_)));
      break;
    case WaitKind::kFinalExit:
    case WaitKind::kNone:
    case WaitKind::kPoll:
      break;
  }
}

void Session::OnWindowMessage(std::int32_t routing_id, std::uint32_t message, std::uint64_t wparam,
                              std::int64_t lparam) {
  if (finished_) return;
  window_messages_.push_back(WindowMessage{routing_id, message, wparam, lparam});
  char hex[16];
  std::snprintf(hex, sizeof(hex), "0x%x", message);
  trace_->WriteEvent(driver_->NowMs(), "window_message",
                     {{"tab", std::int64_t{routing_id}},
                      {"message", std::string(hex)},
                      {"wparam", static_cast<std::int64_t>(wparam)},
                      {"lparam", lparam}});
}

// --- The end ------------------------------------------------------------------------------------

void Session::BeginEnd() {
  // Runs once, whether from the last step or from the first failure.
  if (ending_) return;
  ending_ = true;
  if (!options_.screenshot_at_end.empty()) {
    if (driver_->TakeScreenshot(options_.screenshot_at_end)) {
      trace_->WriteEvent(driver_->NowMs(), "screenshot", {{"path", options_.screenshot_at_end}});
    } else {
      failures_.push_back("no screenshot could be taken at the end");
    }
  }
  // A host that was never started or has exited already leaves nothing to wait for.
  if (!host_running_) {
    Finish();
    return;
  }
  if (pipe_open_) {
    // As the browser does when it goes away: the host ends when its pipe breaks.
    driver_->ClosePipe();
    pipe_open_ = false;
    trace_->WriteEvent(driver_->NowMs(), "pipe_closed", {{"by", std::string("end of scenario")}});
  }
  // This wait belongs to no step; OnHostExit or the exit timeout finishes the session.
  pending_ = Pending{WaitKind::kFinalExit, nullptr, received_.size(), next_token_++};
  driver_->StartTimer(options_.exit_timeout_ms, pending_.token);
}

void Session::Finish() {
  if (finished_) return;
  // Read before finished_ is set.
  ReadControlLog();  // the last entries (the control's destruction) belong to the trace too
  // A nonzero exit code is counted as a failure of the session here, whatever an earlier "expect
  // host exit" step accepted.
  if (exit_code_ && *exit_code_ != 0) {
    failures_.push_back("the host exited with code " + std::to_string(*exit_code_));
  }
  // From here on, every callback returns at once.
  finished_ = true;
  pending_ = Pending{};
  trace_->WriteEvent(driver_->NowMs(), "session_end",
                     {{"passed", failures_.empty()},
                      {"steps_run", std::int64_t{steps_run_}},
                      {"steps", static_cast<std::int64_t>(scenario_.steps.size())}});
  driver_->Finished();
}

std::string Session::Summary() const {
  std::string out;
  out +=
      "Scenario: " + (scenario_.title.empty() ? std::string("(untitled)") : scenario_.title) + "\n";
  if (host_started_) {
    out += "Host: pid " + std::to_string(host_.pid) +
           (host_.channel_id.empty() ? std::string(", no channel (cache removal)")
                                     : ", channel " + host_.channel_id) +
           "\n";
    if (hello_ms_ >= 0)
      out += "  its hello came " + Milliseconds(Since(hello_ms_)) + " after its start\n";
    if (profile_request_ms_ >= 0) {
      out += "  its profile-path request came " + Milliseconds(Since(profile_request_ms_)) +
             " after its start\n";
    }
    out += exit_code_ ? "  it exited with code " + std::to_string(*exit_code_) + "\n"
                      : "  it did not exit\n";
  }
  // Prints the total, then each name once with its count when above one, e.g. "
  // ViewHostMsg_UpdateTitle x3".
  const auto list = [&](const char* title, const std::map<std::string, int>& counts) {
    int total = 0;
    for (const auto& [name, count] : counts) total += count;
    out += std::string(title) + ": " + std::to_string(total) + "\n";
    for (const auto& [name, count] : counts) {
      out += "  " + name + (count > 1 ? " x" + std::to_string(count) : "") + "\n";
    }
  };
  list("Messages from the host", counts_in_);
  list("Messages to the host", counts_out_);
  // One line per tab the model knows, closed tabs included.
  for (const auto& [routing_id, tab] : model_->tabs()) {
    out += "Tab " + std::to_string(routing_id) + ": " +
           (tab.ready ? "view ready" : "no ViewHostMsg_RenderViewReady") +
           (tab.url.empty() ? "" : ", showing " + tab.url) +
           (tab.title.empty() ? "" : ", titled \"" + ToUtf8(tab.title) + "\"") +
           (tab.closed ? ", closed" : "") + "\n";
  }
  if (!looked_for_.empty()) {
    out += "Looked for:\n";
    for (const std::string& look : looked_for_) out += "  " + look + "\n";
  }
  if (!notes_.empty()) {
    out += "Notes:\n";
    for (const std::string& note : notes_) out += "  " + note + "\n";
  }
  out += "Steps run: " + std::to_string(steps_run_) + " of " +
         std::to_string(scenario_.steps.size()) +
         "; expectations met: " + std::to_string(expectations_met_) + "\n";
  // The result is PASSED exactly when no failure was recorded; look-fors that saw nothing do not
  // count.
  if (failures_.empty()) {
    out += "Result: PASSED\n";
  } else {
    out += "Result: FAILED\n";
    for (const std::string& failure : failures_) out += "  " + failure + "\n";
  }
  return out;
}

}  // namespace browser_sim
