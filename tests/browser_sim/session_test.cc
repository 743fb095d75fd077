/*
 * Runs parsed scenarios through Session, with FakeDriver in place of the platform and a real
 * BrowserModel, and checks what was sent to the host, the failures, the summary and the trace.
 * Nothing moves on its own. The fixture's Run parses and starts the session, and each test then
 * plays the host by calling OnMessage through FromHost, OnConnected, OnWindowMessage,
 * OnChannelError and OnHostExit. Time passes only when the test fires the newest timer the session
 * asked for. A step that waits arms another timer, and once every step is done the session closes
 * the pipe and waits for the host to exit, so the order of these calls is what each test checks.
 */
#include "tools/browser_sim/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ipc/ipc_sync_message.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/messages/view_messages.h"

namespace {

using browser_sim::BrowserModel;
using browser_sim::DecodeFields;
using browser_sim::HostStart;
using browser_sim::Session;

constexpr std::uint32_t kHostPid = 4242;

// Plays the platform: records what the session asks for; the test fires timers and delivers the
// host's side.
class FakeDriver : public browser_sim::SessionDriver {
 public:
  // The clock is whatever the test sets. FireTimer and FromHost advance it, so durations in
  // failures and summaries are exact.
  double NowMs() override { return now_ms; }
  // A fixed wall clock, which shows up as the end time of a cache-removal run.
  std::int64_t WallClockSeconds() override { return 1700000000; }
  // Records the arguments and the mode, and always reports a started host with kHostPid.
  // Cache-removal mode gets an empty string in the third field.
  std::optional<HostStart> StartHost(std::string_view arguments, bool cache_removal) override {
    host_arguments = std::string(arguments);
    started_for_cache_removal = cache_removal;
    return HostStart{kHostPid, 77, cache_removal ? "" : "77.1", "tessel_iehost.exe"};
  }
  // Keeps every message, even after the pipe is closed, but reports failure once ClosePipe has
  // run.
  bool Send(std::unique_ptr<IPC::Message> message) override {
    sent.push_back(std::move(message));
    return !pipe_closed;
  }
  void ClosePipe() override { pipe_closed = true; }
  void TerminateHost() override { terminated = true; }
  std::string ReadHostDebugLog() override { return debug_log; }
  // Tab windows get the handle 0x500 plus the routing id, so tab 1's window is 0x500, the value
  // the control-log test writes as window=0x00000500.
  std::optional<std::uint32_t> CreateTabWindow(std::int32_t routing_id) override {
    windows[routing_id] = 0x500 + static_cast<std::uint32_t>(routing_id);
    return windows[routing_id];
  }
  void ResizeTabWindow(std::int32_t, int, int) override {}
  void CloseTabWindow(std::int32_t routing_id) override { closed_windows.push_back(routing_id); }
  bool TakeScreenshot(const std::string& path) override {
    screenshots.push_back(path);
    return true;
  }
  // Timers never fire by themselves. Each request is appended, and the fixture fires only the last
  // one.
  void StartTimer(int delay_ms, int token) override { timers.push_back({delay_ms, token}); }
  void Finished() override { finished = true; }
  gfx::Rect WindowRect(std::uint32_t) const override { return gfx::Rect(1, 2, 3, 4); }
  gfx::Rect RootWindowRect(std::uint32_t) const override { return gfx::Rect(0, 0, 9, 9); }
  // Only tab 1 has child windows; every other tab reports none.
  std::vector<browser_sim::ChildWindow> TabChildWindows(std::int32_t routing_id) override {
    return routing_id == 1 ? children : std::vector<browser_sim::ChildWindow>();
  }
  // Hands over the pending lines and clears them, so each poll sees only lines the test added
  // since the last poll.
  std::vector<ControlLogLine> ReadControlLog() override { return std::exchange(log_lines, {}); }

  // The names of the messages sent, in order.
  std::vector<std::string> SentNames() const {
    std::vector<std::string> names;
    for (const auto& message : sent) {
      // A reply decodes to the same name as its request, so the suffix is what tells them apart.
      names.push_back(DecodeFields(*message).name + (message->is_reply() ? " (reply)" : ""));
    }
    return names;
  }

  struct Timer {
    int delay_ms;
    int token;
  };
  double now_ms = 0;
  std::string host_arguments;
  bool started_for_cache_removal = false;
  std::vector<std::unique_ptr<IPC::Message>> sent;
  bool pipe_closed = false;
  bool terminated = false;
  std::string debug_log;
  std::map<std::int32_t, std::uint32_t> windows;
  std::vector<std::int32_t> closed_windows;
  std::vector<std::string> screenshots;
  std::vector<Timer> timers;
  bool finished = false;
  std::vector<browser_sim::ChildWindow> children;  // of tab 1
  std::vector<ControlLogLine> log_lines;           // not yet read
};

class SessionTest : public ::testing::Test {
 protected:
  // options is a copy, so adding PROFILE leaves the caller's value alone. The session keeps
  // pointers to model_, driver_ and trace_, so these must outlive session_. Start runs the
  // scenario at once, so after Run the host has already been started.
  void Run(const std::string& text, browser_sim::SessionOptions options = {}) {
    const browser_sim::ParseResult parsed = browser_sim::ParseScenario(text);
    // error->message is evaluated only when the assertion fails, that is when there is an error.
    ASSERT_FALSE(parsed.error.has_value()) << parsed.error->message;
    options.variables["PROFILE"] = "C:\\profile";
    session_ =
        std::make_unique<Session>(parsed.scenario, options, &model_, &driver_, &trace_, nullptr);
    session_->Start();
  }
  // A fresh browser and platform for the next row of a table.
  void Reset() {
    // The session is destroyed first because it holds pointers into the driver, model and trace
    // that the next lines replace.
    session_.reset();
    driver_ = FakeDriver();
    // The model must match the one the member initializer builds, so every table row starts alike.
    model_ = BrowserModel(BrowserModel::Settings{base::FilePath(u"C:\\profile"), false, 2});
    trace_text_.str("");
  }
  // Fires the newest timer (the one the session waits for).
  void FireTimer() {
    ASSERT_FALSE(driver_.timers.empty());
    // Only the newest timer is fired; older entries stay in the vector. The clock moves forward by
    // exactly its delay first, so the session sees the full wait as elapsed.
    const FakeDriver::Timer timer = driver_.timers.back();
    driver_.now_ms += timer.delay_ms;
    session_->OnTimer(timer.token);
  }
  void FromHost(const IPC::Message& message) {
    // Each delivered message arrives one millisecond after the previous event. This is why the
    // summary of a message delivered first reads 1 ms after the host's start.
    driver_.now_ms += 1;
    session_->OnMessage(message, driver_.now_ms);
  }
  // The "event" or "name" of every trace line, in order.
  std::vector<std::string> TraceOutline() const {
    // Each trace line is searched for an event key first and then for a name key. The first one
    // found gives the item, prefixed with in or out from its dir field, so a line with dir out and
    // name Hello becomes out Hello. Lines whose event is step are dropped, leaving only what
    // happened around the steps.
    std::vector<std::string> outline;
    std::istringstream lines(trace_text_.str());
    for (std::string line; std::getline(lines, line);) {
      for (const char* key : {"\"event\":\"", "\"name\":\""}) {
        const std::size_t at = line.find(key);
        if (at == std::string::npos) continue;
        const std::size_t start = at + std::string(key).size();
        std::string item = line.substr(start, line.find('"', start) - start);
        if (line.find("\"dir\":\"in\"") != std::string::npos) item = "in " + item;
        if (line.find("\"dir\":\"out\"") != std::string::npos) item = "out " + item;
        if (item != "step") outline.push_back(item);
        break;
      }
    }
    return outline;
  }

  BrowserModel model_{BrowserModel::Settings{base::FilePath(u"C:\\profile"), false, 2}};
  FakeDriver driver_;
  std::ostringstream trace_text_;
  browser_sim::TraceWriter trace_{&trace_text_};
  std::unique_ptr<Session> session_;
  // Stays empty; it only fills the profile-path request the tests send from the host.
  base::FilePath path_;
};

TEST_F(SessionTest, StartUpProfilePathViewCreationAndTheHostsExit) {
  Run(R"(title Start-up
start host
expect Hello with 1=$HOST_PID
expect ViewHostMsg_GetProfilePath
create tab 1
expect nothing for 500 ms
close pipe
expect host exit code 0
)");
  EXPECT_EQ(driver_.host_arguments, "");
  // Connecting with the host's own pid satisfies expect Hello with 1=$HOST_PID, and the trace then
  // shows Hello going both ways.
  session_->OnConnected(kHostPid, 1);
  FromHost(ViewHostMsg_GetProfilePath(path_));
  // The request was answered with the profile folder.
  ASSERT_EQ(driver_.sent.size(), 2u);
  EXPECT_TRUE(driver_.sent[0]->is_reply());
  EXPECT_EQ(DecodeFields(*driver_.sent[0]).Find("1"), "C:\\profile");
  // The tab's window is the parent the view is asked to live in.
  const browser_sim::MessageFields create = DecodeFields(*driver_.sent[1]);
  EXPECT_EQ(create.name, "ViewMsg_CreateView");
  // CreateView travels on the control routing id and carries the new view's routing id as a field.
  // Its parent_window is the handle the driver made for tab 1.
  EXPECT_EQ(create.Find("routing"), std::to_string(IPC::MSG_ROUTING_CONTROL));
  EXPECT_EQ(create.Find("parent_window"), std::to_string(driver_.windows[1]));
  EXPECT_EQ(create.Find("1.routing_id"), "1");
  EXPECT_EQ(create.Find("creation_cookie"), std::to_string(model_.FindTab(1)->creation_cookie));
  FireTimer();  // nothing came
  // The close pipe step has run, but expect host exit code 0 keeps the session open until the host
  // exits.
  EXPECT_TRUE(driver_.pipe_closed);
  EXPECT_FALSE(driver_.finished);
  session_->OnChannelError();
  session_->OnHostExit(0);
  EXPECT_TRUE(driver_.finished);
  EXPECT_TRUE(session_->passed()) << session_->Summary();
  // The outline shows requests in and replies out in the order they happened, ending with the pipe
  // closing, the channel error, the host's exit and session_end.
  EXPECT_EQ(TraceOutline(),
            (std::vector<std::string>{"session_start", "host_started", "out Hello", "in Hello",
                                      "in ViewHostMsg_GetProfilePath",
                                      "out ViewHostMsg_GetProfilePath", "out ViewMsg_CreateView",
                                      "pipe_closed", "channel_error", "host_exit", "session_end"}));
  EXPECT_NE(session_->Summary().find("Result: PASSED"), std::string::npos);
}

TEST_F(SessionTest, ExpectationsMatchInOrderAndOnFields) {
  Run(R"(start host
expect ViewHostMsg_UpdateState on tab 2 with 2=backforward
expect ViewHostMsg_UpdateTitle with 2~=ell
)");
  // A title before the state does not count for the later expectation: order matters.
  FromHost(ViewHostMsg_UpdateTitle(2, 1, u"hello"));
  FromHost(ViewHostMsg_UpdateState(2, 1, "backforward"));
  // There is one timer for each step that has begun waiting: the first step was met by the state,
  // and the second is waiting now.
  EXPECT_EQ(driver_.timers.size(), 2u);  // still waiting for a title after the state
  FromHost(ViewHostMsg_UpdateTitle(2, 1, u"yellow"));
  EXPECT_TRUE(driver_.pipe_closed);  // all steps done: the session closes the pipe
  session_->OnHostExit(0);
  EXPECT_TRUE(session_->passed()) << session_->Summary();
}

TEST_F(SessionTest, ExpectationsOnARangeOfTabsTakeEachTabsMessagesInItsOrder) {
  Run(R"(start host
expect ViewHostMsg_DidStopLoading on tabs 1 to 3
expect ViewHostMsg_DidStopLoading on tabs 1 to 3
expect ViewHostMsg_UpdateTitle on tab 2 with 2=late
expect ViewHostMsg_UpdateTitle on tab 2 with 2=early
)");
  // Tab 2 stops twice and sends a title before tab 1 has stopped once: every tab's first stop
  // counts for the first step, its second for the second, in whatever order the tabs come; tab 4
  // is not in the range.
  FromHost(ViewHostMsg_DidStopLoading(2));
  FromHost(ViewHostMsg_UpdateTitle(2, 1, u"early"));
  FromHost(ViewHostMsg_DidStopLoading(2));
  FromHost(ViewHostMsg_DidStopLoading(4));
  FromHost(ViewHostMsg_DidStopLoading(3));
  EXPECT_EQ(driver_.timers.size(), 1u);  // the first step still waits for tab 1
  FromHost(ViewHostMsg_DidStopLoading(1));
  // Tab 3's earlier stop had already served the first step, so the second step needs a fresh stop
  // from both tab 1 and tab 3. Tab 2's second stop was kept for it.
  EXPECT_EQ(driver_.timers.size(), 2u);  // the second step waits for tabs 1 and 3
  FromHost(ViewHostMsg_DidStopLoading(3));
  FromHost(ViewHostMsg_UpdateTitle(2, 1, u"late"));
  FromHost(ViewHostMsg_DidStopLoading(1));
  // A step on one tab goes on from that tab's last match (its second stop), and passes over what
  // came before its own match: the first early title does not count for the last step.
  EXPECT_EQ(driver_.timers.size(), 3u);
  FromHost(ViewHostMsg_UpdateTitle(2, 1, u"early"));
  EXPECT_TRUE(driver_.pipe_closed) << session_->Summary();
  session_->OnHostExit(0);
  EXPECT_TRUE(session_->passed()) << session_->Summary();
}

TEST_F(SessionTest, AMessageMatchedForItsTabIsNotMatchedAgain) {
  Run(R"(start host
expect ViewHostMsg_DidStopLoading on tabs 1 to 2
expect ViewHostMsg_DidStopLoading
)");
  FromHost(ViewHostMsg_DidStopLoading(2));
  FromHost(ViewHostMsg_DidStopLoading(1));
  // Both stops belong to the range: the step on any tab waits for another.
  EXPECT_EQ(driver_.timers.size(), 2u);
  EXPECT_FALSE(driver_.pipe_closed);
  // A stop from tab 5, outside the range, is the first one left over for the step on any tab.
  FromHost(ViewHostMsg_DidStopLoading(5));
  EXPECT_TRUE(driver_.pipe_closed) << session_->Summary();
  session_->OnHostExit(0);
  EXPECT_TRUE(session_->passed()) << session_->Summary();
}

TEST_F(SessionTest, ARangeOfTabsNotMetInTimeNamesTheTabsThatDidNotSend) {
  Run("start host\nexpect ViewHostMsg_DidStopLoading on tabs 10 to 13 within 1 s\n");
  FromHost(ViewHostMsg_DidStopLoading(11));
  // A second stop from tab 11 and a start-loading from tab 13 do not complete the range, so 10, 12
  // and 13 are reported as missing.
  FromHost(ViewHostMsg_DidStopLoading(11));
  FromHost(ViewHostMsg_DidStartLoading(13));
  FireTimer();
  ASSERT_EQ(session_->failures().size(), 1u);
  const std::string& failure = session_->failures()[0];
  EXPECT_NE(failure.find("3 of the tabs did not send it (10, 12, 13)"), std::string::npos)
      << failure;
  session_->OnHostExit(0);
  EXPECT_FALSE(session_->passed());
}

TEST_F(SessionTest, GoingBackAndForwardAsksForThePageTheTabCommittedThere) {
  Run(R"(start host
create tab 1
expect ViewHostMsg_DidStopLoading on tab 1
go back in tab 1 by 2
expect ViewHostMsg_FrameNavigate on tab 1 with page_id=3
go forward in tab 1
go forward in tab 1 by 2
)");
  // The tab commits pages 3, 7 and 9 (each twice, as at a request and at the control's commit).
  const std::pair<std::int32_t, const char*> pages[] = {
      {3, "http://h/a.html"}, {3, "http://h/a.html"}, {7, "http://h/b.html"},
      {7, "http://h/b.html"}, {9, "http://h/c.html"}, {9, "http://h/c.html"}};
  for (const auto& [page_id, url] : pages) {
    ViewHostMsg_FrameNavigate_Params params;
    params.page_id = page_id;
    params.url = GURL(url);
    FromHost(ViewHostMsg_FrameNavigate(1, params));
  }
  FromHost(ViewHostMsg_DidStopLoading(1));
  ViewHostMsg_FrameNavigate_Params back;
  back.page_id = 3;
  back.url = GURL("http://h/a.html");
  FromHost(ViewHostMsg_FrameNavigate(1, back));
  // Back two entries from page 9: page 3. Then forward one from page 3 (page 7); the second
  // forward counts from page 3 still, as nothing else committed: page 9.
  ASSERT_EQ(driver_.sent.size(), 4u);
  const struct {
    const char* page_id;
    const char* url;
    const char* history_key;
    const char* offset;
  } sent[] = {{"3", "http://h/a.html", "back", "2"},
              {"7", "http://h/b.html", "forward", "0"},
              {"9", "http://h/c.html", "forward", "0"}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const browser_sim::MessageFields fields = DecodeFields(*driver_.sent[i + 1]);
    EXPECT_EQ(fields.name, "ViewMsg_Navigate");
    // sent[0] is the CreateView for tab 1, so the navigations start at index 1, and each is routed
    // to the tab.
    EXPECT_EQ(driver_.sent[i + 1]->routing_id(), 1);
    EXPECT_EQ(fields.Find("page_id"), sent[i].page_id);
    EXPECT_EQ(fields.Find("url"), sent[i].url);
    EXPECT_EQ(fields.Find("history_key"), sent[i].history_key);
    EXPECT_EQ(fields.Find("current_history_offset"), sent[i].offset);
    // The length stays 3: repeated commits of the same page id add no history entry.
    EXPECT_EQ(fields.Find("current_history_length"), "3");
    EXPECT_EQ(fields.Find("navigation_type"), "2");
  }
  session_->OnHostExit(0);
  EXPECT_TRUE(session_->passed()) << session_->Summary();
}

TEST_F(SessionTest, AnExpectationNotMetInTimeSaysWhatCameInstead) {
  Run(R"(start host
expect ViewHostMsg_RenderViewReady on tab 1 within 1 s
create tab 5
)");
  // RenderViewReady on routing 2 is the right message on the wrong tab, and the failure reports it
  // as the closest candidate.
  FromHost(ViewHostMsg_RenderViewReady(2));
  FireTimer();
  ASSERT_EQ(session_->failures().size(), 1u);
  const std::string& failure = session_->failures()[0];
  EXPECT_NE(failure.find("line 2"), std::string::npos) << failure;
  EXPECT_NE(failure.find("not within 1000 ms"), std::string::npos) << failure;
  EXPECT_NE(failure.find("closest: ViewHostMsg_RenderViewReady (routing 2"), std::string::npos)
      << failure;
  EXPECT_NE(failure.find("its routing id was 2"), std::string::npos) << failure;
  // The remaining steps do not run; the session still ends the host the browser's way.
  EXPECT_TRUE(driver_.windows.empty());
  EXPECT_TRUE(driver_.pipe_closed);
  session_->OnHostExit(0);
  EXPECT_TRUE(session_->finished());
  EXPECT_FALSE(session_->passed());
}

TEST_F(SessionTest, ControlLogExpectationsFollowTheLogInOrder) {
  // Tab 1's single child window has handle 0x500, class Container, title Browser and size 3 x 4.
  driver_.children = {{0x500, "Container", "Browser", 3, 4, true, 0x7000}};
  Run(R"(start host
create tab 1
expect window in tab 1 with class=Container title=Browser width=$TAB_WIDTH_1 height=$TAB_HEIGHT_1
expect control call Create within 1 s
expect control call DoVerb with verb=-1 window=$WINDOW_1
expect no control call Close for 100 ms
expect control call Close with control=1 within 1 s
)");
  driver_.log_lines = {{"1\t1\tcall\tClose", 5},  // before the entries above: passed over
                       {"2\t1\tcall\tCreate\tthread=7\tqpc=99", 6},
                       {"3\t1\tcall\tDoVerb\tverb=-1\twindow=0x00000500", 7}};
  // The first poll reads the log: Create and DoVerb; no Close for 100 ms is polled until the time
  // is up, then the Close expectation polls once more before its entry is logged.
  for (int i = 0; i < 6; ++i) FireTimer();
  driver_.log_lines = {{"4\t1\tcall\tClose\tsave_option=1", 8}};
  FireTimer();
  EXPECT_TRUE(driver_.pipe_closed) << session_->Summary();
  session_->OnHostExit(0);
  EXPECT_TRUE(session_->passed()) << session_->Summary();
  const std::vector<std::string> outline = TraceOutline();
  // One control_log trace line is written per log entry read, four in all.
  EXPECT_EQ(std::count(outline.begin(), outline.end(), "control_log"), 4);
  // Fields the step did not name, such as thread, still reach the trace.
  EXPECT_NE(trace_text_.str().find("\"fields\":\"thread=7\""), std::string::npos);
}

TEST_F(SessionTest, HostChecksFailWithWhatTheySaw) {
  struct Row {
    const char* step;
    const char* log_line;  // what the control logs meanwhile ("" nothing)
    const char* failure_part;
  };
  const Row rows[] = {
      {"expect no control note ServerKey with key=70 for 100 ms", "1\t1\tnote\tServerKey\tkey=70",
       "entry 1 (note ServerKey) came"},
      {"expect control note ServerKey with key=70 within 100 ms", "1\t1\tnote\tServerKey\tkey=65",
       "entry 1 has key=65"},
      {"expect window in tab 1 with class=Container within 100 ms", "",
       "has class \"Shell Embedding\""},
      {"expect no window in tab 1 within 100 ms", "", "still holds 1 window(s)"},
      {"expect window in tab 2 within 100 ms", "", "tab 2 has no child window"},
      {"expect window in tab 1 with colour=red", "", "no field colour"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    Reset();
    // Every row sees the same single Shell Embedding window in tab 1. That window is what makes
    // the class row, the no-window row and the unknown-field row fail.
    driver_.children = {{0x600, "Shell Embedding", "", 10, 10, true, 0}};
    if (*row.log_line) driver_.log_lines = {{row.log_line, 1}};
    Run(std::string("start host\n") + row.step + "\n");
    // At most ten timers are fired, stopping at the first failure, so a row that never fails
    // cannot loop forever.
    for (int i = 0; i < 10 && session_->failures().empty(); ++i) FireTimer();
    ASSERT_EQ(session_->failures().size(), 1u);
    EXPECT_NE(session_->failures()[0].find(row.failure_part), std::string::npos)
        << session_->failures()[0];
    session_->OnHostExit(0);
  }
}

TEST_F(SessionTest, WindowMessagesToTheTabsAreExpectedInOrder) {
  Run(R"(start host
expect window message 0x100 in tab 1 with wparam=0x46 within 1 s
expect no window message 0x100 in tab 1 with wparam=0x74 for 100 ms
expect window message 0x104 in tab 1 with wparam=0x75 lparam=-1 within 1 s
)");
  session_->OnWindowMessage(1, 0x104, 0x75, -1);  // before the first match: passed over
  session_->OnWindowMessage(2, 0x100, 0x46, 0);   // another tab
  session_->OnWindowMessage(1, 0x100, 0x46, 0);
  FireTimer();
  for (int i = 0; i < 6; ++i) FireTimer();  // the quiet 100 ms
  EXPECT_TRUE(session_->failures().empty()) << session_->Summary();
  // The 0x104 sent before the first match was passed over, so the last step needs this later one.
  session_->OnWindowMessage(1, 0x104, 0x75, -1);
  FireTimer();
  EXPECT_TRUE(driver_.pipe_closed) << session_->Summary();
  session_->OnHostExit(0);
  EXPECT_TRUE(session_->passed()) << session_->Summary();

  Reset();
  Run(R"(start host
expect no window message 0x100 in tab 1 with wparam=0x74 for 100 ms
)");
  // The forbidden message arrives during the quiet period, and the failure says it was received.
  session_->OnWindowMessage(1, 0x100, 0x74, 0);
  FireTimer();
  ASSERT_EQ(session_->failures().size(), 1u);
  EXPECT_NE(session_->failures()[0].find("received it"), std::string::npos);
  session_->OnHostExit(0);
}

TEST_F(SessionTest, QuietPeriods) {
  struct Row {
    const char* name;
    const char* step;
    bool message_breaks_it;
  };
  const Row rows[] = {
      {"nothing at all", "expect nothing for 300 ms", true},
      {"not that message", "expect no ViewHostMsg_Close on tab 1 for 300 ms", true},
      {"another message is fine", "expect no ViewHostMsg_Blur for 300 ms", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    Run(std::string("start host\n") + row.step + "\n");
    // Every row sends ViewHostMsg_Close on tab 1. It breaks expect nothing and the quiet period on
    // that same message. A quiet period on ViewHostMsg_Blur ignores it and passes once its timer
    // runs out.
    FromHost(ViewHostMsg_Close(1));
    // Only the row that stays quiet needs its timer fired; the other rows end on the host's exit.
    if (!row.message_breaks_it) FireTimer();
    session_->OnHostExit(0);
    EXPECT_TRUE(session_->finished());
    EXPECT_EQ(session_->passed(), !row.message_breaks_it) << session_->Summary();
  }
}

TEST_F(SessionTest, TheHostGoingAwayIsNotQuietAndNotRunning) {
  enum class Event { kNone, kPipeBreaks, kHostExits };
  struct Row {
    const char* name;
    const char* steps;
    Event event;  // before the step's timer fires
    bool passes;
  };
  // A broken pipe or a host exit during a quiet period fails it, unless the scenario itself closed
  // the pipe first. expect host running fails once the host has exited.
  const Row rows[] = {
      {"quiet host", "expect nothing for 300 ms\nexpect host running", Event::kNone, true},
      {"pipe breaks while quiet", "expect nothing for 300 ms", Event::kPipeBreaks, false},
      {"host exits while quiet", "expect nothing for 300 ms", Event::kHostExits, false},
      {"exit after the browser closed the pipe", "close pipe\nexpect nothing for 300 ms",
       Event::kHostExits, true},
      {"no longer running", "wait 300 ms\nexpect host running", Event::kHostExits, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    Run(std::string("start host\n") + row.steps + "\n");
    if (row.event == Event::kPipeBreaks) session_->OnChannelError();
    if (row.event == Event::kHostExits) session_->OnHostExit(0);
    // Fire the step's timer if the session is still running, then end the host, so every row
    // finishes whichever event it had.
    if (!session_->finished()) FireTimer();
    if (!session_->finished()) session_->OnHostExit(0);
    EXPECT_TRUE(session_->finished());
    EXPECT_EQ(session_->passed(), row.passes) << session_->Summary();
  }
}

TEST_F(SessionTest, TheHostMustExitWithCodeZero) {
  Run("start host\n");
  // An exit code other than zero fails even with no steps left, and the failure is this exact
  // message.
  session_->OnHostExit(3);
  EXPECT_TRUE(session_->finished());
  ASSERT_EQ(session_->failures().size(), 1u);
  EXPECT_EQ(session_->failures()[0], "the host exited with code 3");
}

TEST_F(SessionTest, AHostThatDoesNotExitIsTerminated) {
  browser_sim::SessionOptions options;
  options.exit_timeout_ms = 2000;
  // With nothing after start host, the session closes the pipe at once and waits out
  // exit_timeout_ms. Firing that timer terminates the host and records the failure.
  Run("start host\n", options);
  EXPECT_TRUE(driver_.pipe_closed);
  FireTimer();
  EXPECT_TRUE(driver_.terminated);
  EXPECT_TRUE(session_->finished());
  ASSERT_EQ(session_->failures().size(), 1u);
  EXPECT_NE(session_->failures()[0].find("did not exit within 2000 ms"), std::string::npos);
}

TEST_F(SessionTest, ThePipeClosingEndsAWaitAtOnce) {
  Run("start host\nexpect ViewHostMsg_RenderViewReady\n");
  // No timer is fired: the failure comes from OnChannelError itself, without waiting out the step.
  session_->OnChannelError();
  ASSERT_EQ(session_->failures().size(), 1u);
  EXPECT_NE(session_->failures()[0].find("the pipe closed"), std::string::npos);
  session_->OnHostExit(0);
  EXPECT_TRUE(session_->finished());
}

TEST_F(SessionTest, ReactsToNewWindowsAndClosingPagesAsABrowserDoes) {
  Run("start host\ncreate tab 1\nexpect ViewHostMsg_Close on tab 101\n");
  ViewHostMsg_CreateWindow_Params params;
  params.opener_id = 1;
  std::int32_t routing = 0;
  std::int64_t cookie = 0;
  const ViewHostMsg_CreateWindow request(params, routing, cookie);
  // The host asks for a window opened from tab 1. The session answers the request, and the model
  // gains tab 101.
  FromHost(request);
  ASSERT_NE(model_.FindTab(101), nullptr);
  // Showing the new view makes the session attach it to a window of its own. A Close from it makes
  // the session send CloseView and close that window.
  FromHost(ViewHostMsg_ShowView(1, 101, WindowOpenDisposition{3}, gfx::Rect(), true));
  FromHost(ViewHostMsg_Close(101));
  EXPECT_EQ(driver_.SentNames(),
            (std::vector<std::string>{"ViewMsg_CreateView", "ViewHostMsg_CreateWindow (reply)",
                                      "ViewMsg_AttachToParent", "ViewMsg_CloseView"}));
  // AttachToParent carries the handle of tab 101's window as its first field.
  EXPECT_EQ(DecodeFields(*driver_.sent[2]).Find("1"), std::to_string(driver_.windows[101]));
  EXPECT_EQ(driver_.sent[3]->routing_id(), 101);
  EXPECT_EQ(driver_.closed_windows, std::vector<std::int32_t>{101});
  session_->OnHostExit(0);
  EXPECT_TRUE(session_->passed()) << session_->Summary();
}

TEST_F(SessionTest, StepsThatCannotRunFail) {
  struct Row {
    const char* scenario;
    const char* failure_part;
  };
  const Row rows[] = {
      {"start host\nnavigate tab 3 to http://h/", "there is no tab 3"},
      {"start host\ncreate tab 1\ngo back in tab 1", "tab 1 has no page there: it shows none"},
      {"start host\ncreate tab 1\nnavigate tab 1 to $NOWHERE/a", "unknown variable $NOWHERE"},
      {"start host\nclose pipe\ncreate tab 1", "the pipe to the host is not open"},
      {"start host\nsend ViewMsg_Bogus to tab 1", "no browser message is named ViewMsg_Bogus"},
      {"start host\nsend message 0x10002 to control payload 0g", "not hex"},
      {"start host\ncookie http://h/ \"a=1; Secure\"", "does not take this cookie"},
      {"start host\nexpect cookies for http://h/ are a=1", "the cookies are \"\""},
      {"start host\nexpect empty debug log", "debug.log holds"},
      {"start host\nstart host", "started already"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scenario);
    Reset();
    // Every row starts with a non-empty debug log. Only the row that expects an empty log fails on
    // it, since each row must end with exactly one failure.
    driver_.debug_log = "[0101/000000:ERROR:x.cc(1)] oops\n";
    Run(row.scenario);
    session_->OnHostExit(0);
    ASSERT_EQ(session_->failures().size(), 1u);
    EXPECT_NE(session_->failures()[0].find(row.failure_part), std::string::npos)
        << session_->failures()[0];
  }
}

TEST_F(SessionTest, CookiesHistoryAndMalformedMessages) {
  // An HttpOnly cookie appears in the plain list but not in the script view, so the two cookie
  // checks expect different lists.
  Run(R"(start host
cookie http://h.com/ "sid=1; HttpOnly"
cookie http://h.com/ "theme=dark"
expect cookies for http://h.com/ are "sid=1; theme=dark"
expect cookies for http://h.com/ are theme=dark as script
send message 0x10002 to control payload 01000000
)");
  // Cookie steps send nothing to the host; only the raw message was sent.
  ASSERT_EQ(driver_.sent.size(), 1u);
  EXPECT_EQ(driver_.sent[0]->type(), 0x10002u);
  // The payload 01000000 is four bytes.
  EXPECT_EQ(driver_.sent[0]->payload_size(), 4u);
  session_->OnHostExit(0);
  EXPECT_TRUE(session_->passed()) << session_->Summary();
  // The malformed message is traced with its raw bytes.
  EXPECT_NE(trace_text_.str().find("\"malformed\":true"), std::string::npos);
  // The expected raw text is the whole message in hex, ending with the four payload bytes.
  EXPECT_NE(trace_text_.str().find("\"raw\":\"04000000ffffff7f0200010002000000"
                                   "01000000\""),
            std::string::npos)
      << trace_text_.str();
}

TEST_F(SessionTest, CacheRemovalModeStartsTheHostWithItsSwitchesAndNoPipe) {
  Run("start host to remove cache since 1600000000\nexpect host exit code 0 within 30 s\n");
  EXPECT_TRUE(driver_.started_for_cache_removal);
  // The begin time comes from the step, the end time from the driver's wall clock, and the profile
  // path from the PROFILE variable, quoted as a single argument.
  EXPECT_EQ(driver_.host_arguments,
            "--type=removecacheie --begintime=1600000000 --endtime=1700000000 "
            "\"--profilepath=C:\\profile\"");
  // No pipe exists in this mode, so none is closed, and the session waits only for the exit.
  EXPECT_FALSE(driver_.pipe_closed);
  session_->OnHostExit(0);
  EXPECT_TRUE(session_->passed()) << session_->Summary();
}

TEST_F(SessionTest, LookingForAMessageOnlyReports) {
  // look for only reports: a RenderViewReady that never comes does not fail the run, and the
  // summary says when each awaited message came or that it did not.
  Run(R"(start host
look for ViewHostMsg_GetProfilePath within 3 s
look for ViewHostMsg_RenderViewReady within 1 s
expect ViewHostMsg_Blur
)");
  FromHost(ViewHostMsg_GetProfilePath(path_));
  FireTimer();  // no view becomes ready
  FromHost(ViewHostMsg_Blur(1));
  session_->OnHostExit(0);
  EXPECT_TRUE(session_->passed()) << session_->Summary();
  const std::string summary = session_->Summary();
  EXPECT_NE(summary.find("ViewHostMsg_GetProfilePath: came 1 ms after the host's start"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("ViewHostMsg_RenderViewReady: did not come (not within 1000 ms)"),
            std::string::npos)
      << summary;
}

TEST_F(SessionTest, ScreenshotsByStepAndAtTheEnd) {
  browser_sim::SessionOptions options;
  options.screenshot_at_end = "end.png";
  options.screenshot_directory = "shots";
  Run("start host\nscreenshot\nscreenshot named.png\n", options);
  session_->OnHostExit(0);
  // An unnamed screenshot gets a generated name in the screenshot directory, and a named one is
  // written to the path it was given. The end-of-run shot comes last.
  EXPECT_EQ(driver_.screenshots,
            (std::vector<std::string>{"shots/screenshot-2.png", "named.png", "end.png"}));
}

}  // namespace
