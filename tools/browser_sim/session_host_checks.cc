// The steps that look at the host from outside its pipe: its windows in the tabs, the call log
// of the stand-in WebBrowser control it hosts, keys and window messages sent to its windows, and
// its process figures. Checks that cannot be told by a message are polled.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "tools/browser_sim/session.h"
#include "tools/standin_control/channel/log_line.h"

namespace browser_sim {
namespace {

constexpr int kPollIntervalMs = 20;

// Uppercase hex with a 0x prefix, padded to at least eight digits: 0x1F gives "0x0000001F", and a
// value wider than 32 bits prints all its digits.
std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%08llX", static_cast<unsigned long long>(value));
  return text;
}

// A number as scenarios write it: decimal or 0x hex, possibly negative.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
  // The sign is read before the prefix, so "-0x10" gives -16. "+5", a bare "0x", a bare "-" and
  // any trailing text give nullopt, because from_chars takes no plus sign and must use up the
  // whole text.
  bool negative = false;
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Magnitudes above the int64 range wrap on this cast, so "0xFFFFFFFFFFFFFFFF" becomes -1. The
  // window post casts it back to the same 64-bit wparam.
  const auto signed_value = static_cast<std::int64_t>(value);
  return negative ? -signed_value : signed_value;
}

// Splits at every tab and always returns at least one part: "" gives one empty part, and "a\tb\t"
// gives "a", "b" and "". The parts view line's characters, so they are valid only while its text
// lives.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t tab = line.find('\t');
    parts.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return parts;
    line.remove_prefix(tab + 1);
  }
}

}  // namespace

// Checks go to StartPoll. The other kinds act at once through the driver, trace what they did and
// finish; they fail only when the driver refuses or an argument does not expand or parse. Kinds
// not listed end as done and do nothing.
Session::Outcome Session::ExecuteHostStep(const Step& step) {
  switch (step.kind) {
    case StepKind::kExpectWindow:
    case StepKind::kExpectNoWindow:
    case StepKind::kExpectControl:
    case StepKind::kExpectNoControl:
    case StepKind::kExpectWindowMessage:
    case StepKind::kExpectNoWindowMessage:
      return StartPoll(step);
    case StepKind::kPressKey: {
      // The driver returns false when none of the host's windows in this tab takes keys; the step
      // then fails and nothing is traced.
      if (!driver_->PressKey(step.tab, step.key, step.ctrl, step.shift, step.alt)) {
        return Fail(step,
                    "no window of the host in tab " + std::to_string(step.tab) + " takes keys");
      }
      trace_->WriteEvent(driver_->NowMs(), "key",
                         {{"tab", std::int64_t{step.tab}}, {"key", step.argument}});
      return Outcome::kDone;
    }
    case StepKind::kClick: {
      if (!driver_->Click(step.tab, step.key, step.x, step.y, step.ctrl, step.shift, step.alt)) {
        return Fail(
            step, "no window of the host in tab " + std::to_string(step.tab) + " takes the click");
      }
      trace_->WriteEvent(driver_->NowMs(), "click",
                         {{"tab", std::int64_t{step.tab}},
                          {"button", step.argument},
                          {"x", std::int64_t{step.x}},
                          {"y", std::int64_t{step.y}}});
      return Outcome::kDone;
    }
    // The expanded values become the fields of one request to the control in the tab. With
    // step.flag set, the reply must equal the expanded second argument, or only contain it when
    // answer_contains is set.
    case StepKind::kControlDoes: {
      std::vector<std::string> fields;
      for (const std::string& value : step.values) {
        const std::optional<std::string> expanded = Expand(step, value);
        // A value that does not expand ends the step as failed, with no message added here.
        if (!expanded) return Outcome::kFailed;
        fields.push_back(*expanded);
      }
      std::string error;
      const std::optional<std::string> reply = driver_->ControlRequest(step.tab, fields, &error);
      if (!reply) return Fail(step, error);
      if (step.flag) {
        const std::optional<std::string> answer = Expand(step, step.second_argument);
        if (!answer) return Outcome::kFailed;
        const bool matches =
            step.answer_contains ? reply->find(*answer) != std::string::npos : *reply == *answer;
        if (!matches) return Fail(step, "the control answered \"" + *reply + "\"");
      }
      trace_->WriteEvent(driver_->NowMs(), "control_request",
                         {{"tab", std::int64_t{step.tab}}, {"request", step.text}});
      return Outcome::kDone;
    }
    case StepKind::kPostWindow: {
      // values[0] and values[1] are read as wparam and lparam, so the step needs at least two
      // values. Each may use variables and may be decimal or 0x hex, e.g. "0x10" and "-1".
      std::int64_t parameters[2] = {};
      for (int i = 0; i < 2; ++i) {
        const std::optional<std::string> expanded = Expand(step, step.values[i]);
        if (!expanded) return Outcome::kFailed;
        const std::optional<std::int64_t> number = ParseNumber(*expanded);
        if (!number) return Fail(step, "not a number: " + *expanded);
        parameters[i] = *number;
      }
      // A window that has gone (a stale handle) is part of what such tests send to: the post
      // is traced either way and the step goes on.
      const bool posted =
          driver_->PostToHostWindow(step.flag, step.tab, static_cast<std::uint32_t>(step.number),
                                    static_cast<std::uint64_t>(parameters[0]), parameters[1]);
      // step.flag picks the host's main window over the tab's window. The message number and both
      // parameters are traced in Hex form.
      trace_->WriteEvent(
          driver_->NowMs(), "window_post",
          {{"to", step.flag ? std::string("main") : "tab " + std::to_string(step.tab)},
           {"message", Hex(static_cast<std::uint64_t>(step.number))},
           {"wparam", Hex(static_cast<std::uint64_t>(parameters[0]))},
           {"lparam", Hex(static_cast<std::uint64_t>(parameters[1]))},
           {"posted", posted}});
      return Outcome::kDone;
    }
    case StepKind::kMeasureHost: {
      // One sample of the host process, written to the trace under the scenario's label and to the
      // progress output; nothing is compared.
      const HostFigures figures = driver_->MeasureHost();
      trace_->WriteEvent(driver_->NowMs(), "host_figures",
                         {{"label", step.argument},
                          {"handles", figures.handles},
                          {"threads", figures.threads},
                          {"private_bytes", figures.private_bytes},
                          {"committed_private_bytes", figures.committed_private_bytes},
                          {"heap_bytes", figures.heap_bytes},
                          {"socket_handles", figures.socket_handles},
                          {"handle_types", figures.handle_types}});
      Progress("           host: " + std::to_string(figures.handles) + " handles (" +
               std::to_string(figures.socket_handles) + " sockets), " +
               std::to_string(figures.threads) + " threads, " +
               std::to_string(figures.private_bytes) + " private bytes (" +
               std::to_string(figures.committed_private_bytes) + " committed), " +
               std::to_string(figures.heap_bytes) + " heap bytes");
      return Outcome::kDone;
    }
    default:
      return Outcome::kDone;
  }
}

// Polls once at once. A broken check fails, and a met check that is not lasting is done. Anything
// else becomes the pending wait with a deadline, and OnPollTimer polls it again every
// kPollIntervalMs.
Session::Outcome Session::StartPoll(const Step& step) {
  std::string why;
  const PollResult result = Poll(step, &why);
  // The "no" checks must hold for the whole time.
  const bool lasting =
      step.kind == StepKind::kExpectNoControl || step.kind == StepKind::kExpectNoWindowMessage;
  if (result == PollResult::kBroken) return Fail(step, why);
  if (result == PollResult::kMet && !lasting) {
    ++expectations_met_;
    return Outcome::kDone;
  }
  // The wait keeps the step by address, so the step must outlive it.
  pending_ = Pending{WaitKind::kPoll, &step, received_.size(), next_token_++};
  // A lasting check with no duration gets a deadline of now, so it still holds for one poll
  // interval. Other checks default to default_timeout_ms_.
  pending_.deadline_ms =
      driver_->NowMs() + step.duration_ms.value_or(lasting ? 0 : default_timeout_ms_);
  driver_->StartTimer(kPollIntervalMs, pending_.token);
  return Outcome::kWaiting;
}

// A lasting check that has not broken by its deadline counts as met. Any other check is met on its
// first match, and it fails with the timeout and the last reason once the deadline passes.
void Session::OnPollTimer() {
  const Step& step = *pending_.step;
  const bool lasting =
      step.kind == StepKind::kExpectNoControl || step.kind == StepKind::kExpectNoWindowMessage;
  std::string why;
  const PollResult result = Poll(step, &why);
  // Broken is tested before the deadline, so a forbidden entry or message seen on the last poll
  // still fails a lasting check.
  if (result == PollResult::kBroken) {
    Fail(step, why);
    return;
  }
  const bool over = driver_->NowMs() >= pending_.deadline_ms;
  if ((result == PollResult::kMet && !lasting) || (lasting && over)) {
    ++expectations_met_;
    Resolve();
    return;
  }
  // Past the deadline, only non-lasting checks reach here. The message names the same duration the
  // deadline was built from.
  if (over) {
    char ms[32];
    std::snprintf(ms, sizeof(ms), "%d ms", step.duration_ms.value_or(default_timeout_ms_));
    Fail(step, std::string("not within ") + ms + (why.empty() ? "" : "; " + why));
    return;
  }
  pending_.token = next_token_++;
  driver_->StartTimer(kPollIntervalMs, pending_.token);
}

// Window kinds read the tab's child windows and message kinds read the received window messages.
// All other kinds, the control checks, read the control's call log.
Session::PollResult Session::Poll(const Step& step, std::string* why) {
  if (step.kind == StepKind::kExpectWindow || step.kind == StepKind::kExpectNoWindow) {
    return PollWindow(step, why);
  }
  if (step.kind == StepKind::kExpectWindowMessage ||
      step.kind == StepKind::kExpectNoWindowMessage) {
    return PollWindowMessage(step, why);
  }
  return PollControl(step, why);
}

// Scans the window messages from the cursor on, looking for one to this tab with this message
// number whose wparam and lparam conditions all hold. A match moves the cursor just past it, so
// two expectations of the same message need two posts. A no-message check never moves the cursor.
Session::PollResult Session::PollWindowMessage(const Step& step, std::string* why) {
  const std::size_t from = window_message_cursor_;
  for (std::size_t i = from; i < window_messages_.size(); ++i) {
    const WindowMessage& received = window_messages_[i];
    if (received.tab != step.tab || received.message != step.number) continue;
    bool met = true;
    // Every condition is evaluated even after one fails, so a malformed condition breaks the step
    // at the first candidate message.
    for (const FieldCondition& condition : step.conditions) {
      std::string unknown;
      const std::optional<std::string> text =
          Substitute(condition.value, options_.variables, &unknown);
      const std::optional<std::int64_t> expected = text ? ParseNumber(*text) : std::nullopt;
      // An unknown variable or a value that is not a number also breaks the step, with this same
      // reason.
      if (!expected || (condition.field != "wparam" && condition.field != "lparam")) {
        *why = "window messages are matched by wparam=N and lparam=N";
        return PollResult::kBroken;
      }
      // wparam is compared as signed, so a condition of -1 matches an all-ones wparam.
      const std::int64_t actual = condition.field == "wparam"
                                      ? static_cast<std::int64_t>(received.wparam)
                                      : received.lparam;
      if (actual != *expected) met = false;
    }
    if (!met) continue;
    if (step.kind == StepKind::kExpectNoWindowMessage) {
      *why =
          "tab " + std::to_string(step.tab) + " received it (wparam " + Hex(received.wparam) + ")";
      return PollResult::kBroken;
    }
    window_message_cursor_ = i + 1;
    return PollResult::kMet;
  }
  *why = std::to_string(window_messages_.size() - std::min(from, window_messages_.size())) +
         " window messages to the tabs since";
  return PollResult::kNotYet;
}

// Reads the tab's current child windows on every poll. A no-window check is met once there are
// none. An expect-window check is met by the first child whose conditions all hold; with no
// conditions, the first child meets it.
Session::PollResult Session::PollWindow(const Step& step, std::string* why) {
  const std::vector<ChildWindow> children = driver_->TabChildWindows(step.tab);
  if (step.kind == StepKind::kExpectNoWindow) {
    if (children.empty()) return PollResult::kMet;
    *why = "tab " + std::to_string(step.tab) + " still holds " + std::to_string(children.size()) +
           " window(s), the first of class \"" + children.front().class_name + "\"";
    return PollResult::kNotYet;
  }
  // When there are children, why ends up holding the last mismatch found, which the timeout
  // message then carries.
  if (children.empty()) *why = "tab " + std::to_string(step.tab) + " has no child window";
  for (const ChildWindow& child : children) {
    // Every field is compared as text. width=960 matches only exactly, while a contains condition
    // of 96 would also match it; visible is "1" or "0".
    const std::map<std::string, std::string> fields = {
        {"class", child.class_name},
        {"title", child.title},
        {"width", std::to_string(child.width)},
        {"height", std::to_string(child.height)},
        {"visible", child.visible ? "1" : "0"},
    };
    bool met = true;
    for (const FieldCondition& condition : step.conditions) {
      std::string unknown;
      const std::optional<std::string> expected =
          Substitute(condition.value, options_.variables, &unknown);
      if (!expected) {
        *why = "unknown variable $" + unknown;
        return PollResult::kBroken;
      }
      const auto actual = fields.find(condition.field);
      if (actual == fields.end()) {
        *why = "a window has no field " + condition.field;
        return PollResult::kBroken;
      }
      if (condition.contains ? actual->second.find(*expected) == std::string::npos
                             : actual->second != *expected) {
        *why = "the window of class \"" + child.class_name + "\" has " + condition.field + " \"" +
               actual->second + "\"";
        met = false;
        break;
      }
    }
    if (!met) continue;
    const std::string tab = std::to_string(step.tab);
    // The matched window's handle and browser pointer are stored in Hex form, e.g. WINDOW_2 =
    // "0x000A01F4", for later steps to substitute.
    options_.variables["WINDOW_" + tab] = Hex(child.handle);
    options_.variables["BROWSER_PTR_" + tab] = Hex(child.browser_ptr);
    trace_->WriteEvent(driver_->NowMs(), "window",
                       {{"tab", std::int64_t{step.tab}},
                        {"handle", Hex(child.handle)},
                        {"class", child.class_name},
                        {"title", child.title},
                        {"width", std::int64_t{child.width}},
                        {"height", std::int64_t{child.height}},
                        {"visible", child.visible}});
    return PollResult::kMet;
  }
  return PollResult::kNotYet;
}

// An entry is a candidate only if its kind equals the step's argument and its name equals the
// step's name; this first test gives no reason. Then every condition must hold. The field
// "control" is the entry's control, and any other field comes from its key=value pairs. A failing
// condition leaves its reason in why.
bool Session::ControlEntryMatches(const Step& step, const ControlEntry& entry, std::string* why) {
  if (entry.kind != step.argument || entry.name != step.name) return false;
  for (const FieldCondition& condition : step.conditions) {
    std::string unknown;
    const std::optional<std::string> expected =
        Substitute(condition.value, options_.variables, &unknown);
    if (!expected) {
      *why = "unknown variable $" + unknown;
      return false;
    }
    std::optional<std::string> actual;
    if (condition.field == "control") {
      actual = entry.control;
    } else if (const auto it = entry.fields.find(condition.field); it != entry.fields.end()) {
      actual = it->second;
    }
    if (!actual) {
      *why = "entry " + std::to_string(entry.seq) + " has no field " + condition.field;
      return false;
    }
    if (condition.contains ? actual->find(*expected) == std::string::npos : *actual != *expected) {
      *why = "entry " + std::to_string(entry.seq) + " has " + condition.field + "=" + *actual;
      return false;
    }
  }
  return true;
}

// Reads new log lines into control_log_, then scans from the cursor. For an expect check, the
// first match moves the cursor past it and sets CONTROL to its control. For a no-control check,
// any match breaks the step. Entries before the cursor are never examined again.
Session::PollResult Session::PollControl(const Step& step, std::string* why) {
  ReadControlLog();
  const std::size_t from = control_cursor_;
  for (std::size_t i = from; i < control_log_.size(); ++i) {
    if (!ControlEntryMatches(step, control_log_[i], why)) continue;
    if (step.kind == StepKind::kExpectNoControl) {
      *why = "entry " + std::to_string(control_log_[i].seq) + " (" + step.argument + " " +
             step.name + ") came";
      return PollResult::kBroken;
    }
    control_cursor_ = i + 1;
    options_.variables["CONTROL"] = control_log_[i].control;
    return PollResult::kMet;
  }
  // A near-miss reason left by ControlEntryMatches wins. Only without one are the entries since
  // the cursor counted, with the newest entry's kind and name appended.
  if (why->empty()) {
    *why = std::to_string(control_log_.size() - from) + " log entries since the previous match";
    if (control_log_.size() > from) {
      *why += ", the last " + control_log_.back().kind + " " + control_log_.back().name;
    }
  }
  return PollResult::kNotYet;
}

// Each log line holds seq, control, kind and name, then key=value parts, all tab-separated. Lines
// with fewer than four parts are dropped and parts without '=' are skipped. Kind, name and values
// are unescaped; control is kept as written.
void Session::ReadControlLog() {
  for (const SessionDriver::ControlLogLine& line : driver_->ReadControlLog()) {
    const std::vector<std::string_view> parts = SplitTabs(line.text);
    if (parts.size() < 4) continue;
    ControlEntry entry;
    entry.t_ms = line.t_ms;
    // A seq that does not parse becomes 0, and the entry is kept.
    entry.seq = ParseNumber(parts[0]).value_or(0);
    entry.control = std::string(parts[1]);
    entry.kind = standin::UnescapeLogValue(parts[2]);
    entry.name = standin::UnescapeLogValue(parts[3]);
    std::string fields;
    for (std::size_t i = 4; i < parts.size(); ++i) {
      const std::size_t eq = parts[i].find('=');
      if (eq == std::string_view::npos) continue;
      const std::string key(parts[i].substr(0, eq));
      if (key == "qpc") continue;  // the log file's time stamp, already in t_ms
      std::string value = standin::UnescapeLogValue(parts[i].substr(eq + 1));
      // The kept pairs are joined with spaces, e.g. "url=a b=1", for the trace only.
      fields += (fields.empty() ? "" : " ") + key + "=" + value;
      entry.fields.emplace(key, std::move(value));
    }
    trace_->WriteEvent(driver_->NowMs(), "control_log",
                       {{"seq", entry.seq},
                        {"control", entry.control},
                        {"kind", entry.kind},
                        {"name", entry.name},
                        {"fields", fields},
                        {"logged_ms", entry.t_ms}});
    control_log_.push_back(std::move(entry));
  }
}

}  // namespace browser_sim
