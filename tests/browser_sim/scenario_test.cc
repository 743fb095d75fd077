/*
 * Drives the scenario parser through tables of one-line scenarios and checks which Step fields
 * each kind of line fills. It also checks the key, duration and variable helpers, the handling of
 * comments and blank lines, and the first error reported together with its line. ParseOne is the
 * helper the tables share: it parses one line, requires no error and exactly one step, and returns
 * that step so each row can compare it field by field.
 */
#include "tools/browser_sim/scenario.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using browser_sim::ParseDuration;
using browser_sim::ParseScenario;
using browser_sim::Step;
using browser_sim::StepKind;
using browser_sim::Substitute;
using browser_sim::Target;

Step ParseOne(const std::string& line) {
  const browser_sim::ParseResult result = ParseScenario(line);
  // The streamed message dereferences error, but gtest evaluates it only when the expectation
  // fails, which is exactly when error holds a value.
  EXPECT_FALSE(result.error.has_value()) << line << ": " << result.error->message;
  EXPECT_EQ(result.scenario.steps.size(), 1u) << line;
  // A default Step is returned when nothing was parsed, so the caller's comparisons fail instead
  // of indexing an empty vector.
  return result.scenario.steps.empty() ? Step() : result.scenario.steps[0];
}

TEST(ScenarioTest, ReadsEveryKindOfStep) {
  struct Row {
    const char* line;
    StepKind kind;
    int tab;
    const char* argument;
    std::int64_t number;
  };
  // number holds whatever each kind keeps as its number. Going back by 3 gives -3 and going
  // forward gives 1. Zoom in, out and reset give 1, -1 and 0. A cache-removal start keeps the
  // start time. A favicon with no size gets 16. Answer state uses 0, 1 and 2. The explicit tab
  // zoom level -2 is expected as 9998, a value apart from the in, out and reset codes. Start-host
  // arguments are kept verbatim with their quotes, while find strips the quotes from its text.
  const Row rows[] = {
      {"title \"A tab shows a page\"", StepKind::kTitle, 0, "A tab shows a page", 0},
      {"note Views are not built yet", StepKind::kNote, 0, "Views are not built yet", 0},
      {"start host", StepKind::kStartHost, 0, "", 0},
      {"start host with --x=1 \"--y=a b\"", StepKind::kStartHost, 0, "--x=1 \"--y=a b\"", 0},
      {"start host to remove cache since 1700000000", StepKind::kStartHost, 0, "", 1700000000},
      {"close pipe", StepKind::kClosePipe, 0, "", 0},
      {"create tab 1", StepKind::kCreateTab, 1, "", 0},
      {"attach tab 101", StepKind::kAttachTab, 101, "", 0},
      {"close tab 2", StepKind::kCloseTab, 2, "", 0},
      {"navigate tab 1 to $SERVER/a.html", StepKind::kNavigate, 1, "$SERVER/a.html", 0},
      {"go back in tab 1 by 3", StepKind::kTravel, 1, "", -3},
      {"go forward in tab 2", StepKind::kTravel, 2, "", 1},
      {"reload tab 1", StepKind::kReload, 1, "", 0},
      {"stop tab 1", StepKind::kStop, 1, "", 0},
      {"find \"two words\" in tab 3", StepKind::kFind, 3, "two words", 0},
      {"stop finding in tab 3", StepKind::kStopFind, 3, "", 0},
      {"zoom tab 1 in", StepKind::kZoom, 1, "", 1},
      {"zoom tab 1 out", StepKind::kZoom, 1, "", -1},
      {"zoom tab 1 reset", StepKind::kZoom, 1, "", 0},
      {"zoom tab 1 to level -2", StepKind::kZoom, 1, "", 9998},
      {"zoom views of http://h/ to level 3", StepKind::kZoomHostViews, 0, "http://h/", 3},
      {"focus tab 4", StepKind::kFocus, 4, "", 0},
      {"focus browser", StepKind::kFocusBrowser, 0, "", 0},
      {"set encoding of tab 1 to Shift_JIS", StepKind::kSetEncoding, 1, "Shift_JIS", 0},
      {"set next page id 40", StepKind::kSetNextPageId, 0, "", 40},
      {"capture thumbnail of tab 1", StepKind::kCaptureThumbnail, 1, "", 0},
      {"fetch favicon http://h/i.ico for tab 1", StepKind::kFetchFavicon, 1, "http://h/i.ico", 16},
      {"fetch favicon http://h/i.ico for tab 1 size 32", StepKind::kFetchFavicon, 1,
       "http://h/i.ico", 32},
      {"cookie http://h/ \"a=1; Path=/\"", StepKind::kCookie, 0, "http://h/", 0},
      {"visit http://h/seen", StepKind::kVisit, 0, "http://h/seen", 0},
      {"answer engine 1", StepKind::kAnswerEngine, 0, "", 1},
      {"answer state from tabs", StepKind::kAnswerState, 0, "", 0},
      {"answer state error", StepKind::kAnswerState, 0, "", 1},
      {"answer state never", StepKind::kAnswerState, 0, "", 2},
      {"expect empty debug log", StepKind::kExpectEmptyDebugLog, 0, "", 0},
      {"screenshot", StepKind::kScreenshot, 0, "", 0},
      {"screenshot out/end.png", StepKind::kScreenshot, 0, "out/end.png", 0},
  };
  // Every row is a single line, so line must be 1 and text must equal the line exactly as written.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const Step step = ParseOne(row.line);
    EXPECT_EQ(step.kind, row.kind);
    EXPECT_EQ(step.tab, row.tab);
    EXPECT_EQ(step.argument, row.argument);
    EXPECT_EQ(step.number, row.number);
    EXPECT_EQ(step.line, 1);
    EXPECT_EQ(step.text, row.line);
  }
}

TEST(ScenarioTest, ReadsTheStepsThatLookAtTheHostsWindowsAndControl) {
  struct Row {
    const char* line;
    StepKind kind;
    int tab;
    const char* argument;  // control log kind, key, label
    const char* name;
    std::int64_t number;  // window message
    std::size_t conditions;
    std::optional<int> duration_ms;
  };
  // conditions counts the FIELD=VALUE words after with. duration_ms comes from within D or for D
  // and stays empty otherwise. Window-message steps keep the message number in number. Control
  // steps keep the log kind in argument and the entry name in name.
  const Row rows[] = {
      {"expect window in tab 1", StepKind::kExpectWindow, 1, "", "", 0, 0, std::nullopt},
      {"expect window in tab 2 with class=Container width=$TAB_WIDTH_2 within 5 s",
       StepKind::kExpectWindow, 2, "", "", 0, 2, 5000},
      {"expect no window in tab 3 within 10 s", StepKind::kExpectNoWindow, 3, "", "", 0, 0, 10000},
      {"expect window message 0x100 in tab 1 with wparam=0x46 within 2 s",
       StepKind::kExpectWindowMessage, 1, "", "", 0x100, 1, 2000},
      {"expect no window message 0x104 in tab 1 for 1 s", StepKind::kExpectNoWindowMessage, 1, "",
       "", 0x104, 0, 1000},
      {"expect control call DoVerb with verb=-1 window=$WINDOW_1", StepKind::kExpectControl, 0,
       "call", "DoVerb", 0, 2, std::nullopt},
      {"expect control site OnInPlaceActivate within 3 s", StepKind::kExpectControl, 0, "site",
       "OnInPlaceActivate", 0, 0, 3000},
      {"expect no ViewHostMsg_FrameNavigate on tab 1 with url~=error for 1 s", StepKind::kExpectNo,
       0, "", "ViewHostMsg_FrameNavigate", 0, 1, 1000},
      {"expect no control note ServerKey with key=70 for 1 s", StepKind::kExpectNoControl, 0,
       "note", "ServerKey", 0, 1, 1000},
      {"press ctrl+F in tab 1", StepKind::kPressKey, 1, "ctrl+F", "", 0, 0, std::nullopt},
      {"click ctrl+left at 20 35 in tab 2", StepKind::kClick, 2, "ctrl+left", "", 0, 0,
       std::nullopt},
      {"control of tab 4 does open second.html", StepKind::kControlDoes, 4, "", "", 0, 0,
       std::nullopt},
      {"post 0x9400 to main window wparam 1 lparam $BROWSER_PTR_1", StepKind::kPostWindow, 0, "",
       "", 0x9400, 0, std::nullopt},
      {"post 0x0FC5 to window of tab 2 wparam 0x10", StepKind::kPostWindow, 2, "", "", 0x0FC5, 0,
       std::nullopt},
      {"measure host as round1", StepKind::kMeasureHost, 0, "round1", "", 0, 0, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const Step step = ParseOne(row.line);
    EXPECT_EQ(step.kind, row.kind);
    EXPECT_EQ(step.tab, row.tab);
    EXPECT_EQ(step.argument, row.argument);
    EXPECT_EQ(step.name, row.name);
    EXPECT_EQ(step.number, row.number);
    EXPECT_EQ(step.conditions.size(), row.conditions);
    EXPECT_EQ(step.duration_ms, row.duration_ms);
  }
  // The words after does are kept as separate entries in values.
  EXPECT_EQ(ParseOne("control of tab 1 does hang 40000").values,
            (std::vector<std::string>{"hang", "40000"}));
  // answers sets flag, keeps the quoted reply (here empty) in second_argument and keeps the words
  // after to in values. Adding containing sets answer_contains, which asks for a reply that holds
  // the text rather than one equal to it.
  const Step answers = ParseOne("control of tab 2 answers \"\" to highlights 0");
  EXPECT_EQ(answers.kind, StepKind::kControlDoes);
  EXPECT_TRUE(answers.flag);
  EXPECT_EQ(answers.second_argument, "");
  EXPECT_EQ(answers.values, (std::vector<std::string>{"highlights", "0"}));
  EXPECT_FALSE(answers.answer_contains);
  const Step containing = ParseOne("control of tab 2 answers containing FFFF00 to highlights");
  EXPECT_TRUE(containing.answer_contains);
  EXPECT_EQ(containing.second_argument, "FFFF00");
  // A does step leaves flag unset, which is how it differs from an answers step of the same kind.
  EXPECT_FALSE(ParseOne("control of tab 1 does hang 40000").flag);
  // wparam and lparam go into values as written, including -1. A post that names neither has flag
  // set.
  EXPECT_EQ(ParseOne("post 0x9400 to main window wparam 1 lparam -1").values,
            (std::vector<std::string>{"1", "-1"}));
  EXPECT_TRUE(ParseOne("post 0x9400 to main window").flag);
}

TEST(ScenarioTest, ReadsKeys) {
  struct Row {
    const char* text;
    std::optional<unsigned> key;
    bool ctrl, shift, alt;
  };
  // Letters and digits give their uppercase ASCII codes, F1 through F24 run from 0x70 to 0x87,
  // named keys such as Shift and Tab have their own codes, and a 0x number is taken as the code
  // itself. Lowercase letters, F0, F25, an unknown modifier, a trailing plus with no key, the
  // empty string and 0x100 are all refused.
  const Row rows[] = {
      {"A", 0x41, false, false, false},
      {"7", 0x37, false, false, false},
      {"F1", 0x70, false, false, false},
      {"F24", 0x87, false, false, false},
      {"ctrl+F", 0x46, true, false, false},
      {"alt+F6", 0x75, false, false, true},
      {"ctrl+shift+N", 0x4E, true, true, false},
      {"Shift", 0x10, false, false, false},
      {"Tab", 0x09, false, false, false},
      {"0x5B", 0x5B, false, false, false},
      {"F25", std::nullopt, false, false, false},
      {"F0", std::nullopt, false, false, false},
      {"meta+A", std::nullopt, false, false, false},
      {"a", std::nullopt, false, false, false},
      {"", std::nullopt, false, false, false},
      {"0x100", std::nullopt, false, false, false},
      {"ctrl+", std::nullopt, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::optional<browser_sim::KeyPress> key = browser_sim::ParseKey(row.text);
    // ASSERT ends the whole test on a mismatch, so *row.key and key-> are never read from an empty
    // optional.
    ASSERT_EQ(key.has_value(), row.key.has_value());
    if (!key) continue;
    EXPECT_EQ(key->key, *row.key);
    EXPECT_EQ(key->ctrl, row.ctrl);
    EXPECT_EQ(key->shift, row.shift);
    EXPECT_EQ(key->alt, row.alt);
  }
}

TEST(ScenarioTest, ReadsExpectations) {
  // A quoted condition keeps its space, ~= marks a contains match rather than an equal one, and
  // 2.5 s becomes 2500 ms.
  Step step = ParseOne(
      "expect ViewHostMsg_FrameNavigate on tab 1 with page_id=1 \"title=a b\" url~=/x within 2.5 "
      "s");
  EXPECT_EQ(step.kind, StepKind::kExpect);
  EXPECT_EQ(step.name, "ViewHostMsg_FrameNavigate");
  EXPECT_EQ(step.on_tab, 1);
  ASSERT_EQ(step.conditions.size(), 3u);
  EXPECT_EQ(step.conditions[0].field, "page_id");
  EXPECT_EQ(step.conditions[0].value, "1");
  EXPECT_FALSE(step.conditions[0].contains);
  EXPECT_EQ(step.conditions[1].field, "title");
  EXPECT_EQ(step.conditions[1].value, "a b");
  EXPECT_EQ(step.conditions[2].field, "url");
  EXPECT_EQ(step.conditions[2].value, "/x");
  EXPECT_TRUE(step.conditions[2].contains);
  EXPECT_EQ(step.duration_ms, 2500);

  // A tab range puts its first tab in on_tab and its last tab in last_tab.
  step = ParseOne("expect ViewHostMsg_DidStopLoading on tabs 1000 to 1049 within 60 s");
  EXPECT_EQ(step.kind, StepKind::kExpect);
  EXPECT_EQ(step.on_tab, 1000);
  EXPECT_EQ(step.last_tab, 1049);
  EXPECT_EQ(step.duration_ms, 60000);

  // With no on, with or within clause, on_tab, last_tab and duration_ms all stay empty.
  step = ParseOne("expect Hello");
  EXPECT_EQ(step.name, "Hello");
  EXPECT_FALSE(step.on_tab.has_value());
  EXPECT_FALSE(step.last_tab.has_value());
  EXPECT_FALSE(step.duration_ms.has_value());

  step = ParseOne("expect nothing for 500 ms");
  EXPECT_EQ(step.kind, StepKind::kExpectNothing);
  EXPECT_EQ(step.duration_ms, 500);

  // The unit may follow the number with no space between them, and for D works in the same way as
  // within D.
  step = ParseOne("expect no ViewHostMsg_Close on tab 2 for 1s");
  EXPECT_EQ(step.kind, StepKind::kExpectNo);
  EXPECT_EQ(step.on_tab, 2);
  EXPECT_EQ(step.duration_ms, 1000);

  // The quoted cookie list goes into second_argument, and as script sets flag.
  step = ParseOne("expect cookies for http://h/ are \"a=1; b=2\" as script");
  EXPECT_EQ(step.kind, StepKind::kExpectCookies);
  EXPECT_EQ(step.second_argument, "a=1; b=2");
  EXPECT_TRUE(step.flag);

  // has_number separates an explicit exit code 0 from no code at all, because number is 0 in both
  // cases.
  step = ParseOne("expect host exit code 0 within 20 s");
  EXPECT_EQ(step.kind, StepKind::kExpectHostExit);
  EXPECT_TRUE(step.has_number);
  EXPECT_EQ(step.number, 0);
  EXPECT_EQ(step.duration_ms, 20000);

  step = ParseOne("expect host exit");
  EXPECT_FALSE(step.has_number);

  EXPECT_EQ(ParseOne("expect host running").kind, StepKind::kExpectHostRunning);
}

TEST(ScenarioTest, ReadsSends) {
  // Named sends keep each FIELD=VALUE word whole in values. Raw sends keep the message number in
  // number and the hex payload, spaces included, in second_argument, which is empty when no
  // payload follows.
  Step step = ParseOne("send ViewMsg_ClosePage to tab 1 with field1=3 field3=true");
  EXPECT_EQ(step.kind, StepKind::kSendNamed);
  EXPECT_EQ(step.target, Target::kTab);
  EXPECT_EQ(step.tab, 1);
  EXPECT_EQ(step.values, (std::vector<std::string>{"field1=3", "field3=true"}));

  step = ParseOne("send message 0x10002 to control payload 01000000 0200");
  EXPECT_EQ(step.kind, StepKind::kSendMessage);
  EXPECT_EQ(step.target, Target::kControl);
  EXPECT_EQ(step.number, 0x10002);
  EXPECT_EQ(step.second_argument, "01000000 0200");

  step = ParseOne("send message 0x12345 to none");
  EXPECT_EQ(step.target, Target::kNone);
  EXPECT_EQ(step.second_argument, "");
}

TEST(ScenarioTest, CommentsBlankLinesAndLineNumbers) {
  // A # starts a comment only at the start of a word and outside quotes. Comment lines and blank
  // lines produce no step but still count toward line numbers. Step text is trimmed of surrounding
  // whitespace and of any trailing comment.
  const browser_sim::ParseResult result = ParseScenario(
      "# a session\n"
      "\n"
      "title First   # the title\n"
      "  start host\t\n"
      "navigate tab 1 to http://h/#fragment   # a '#' inside a word is not a comment\n"
      "find \"#1\" in tab 1\n");
  ASSERT_FALSE(result.error.has_value()) << result.error->message;
  // The title line sets the scenario's title and also stays one of the four steps.
  EXPECT_EQ(result.scenario.title, "First");
  ASSERT_EQ(result.scenario.steps.size(), 4u);
  EXPECT_EQ(result.scenario.steps[0].line, 3);
  EXPECT_EQ(result.scenario.steps[0].text, "title First");
  EXPECT_EQ(result.scenario.steps[1].line, 4);
  EXPECT_EQ(result.scenario.steps[1].text, "start host");
  EXPECT_EQ(result.scenario.steps[2].argument, "http://h/#fragment");
  EXPECT_EQ(result.scenario.steps[3].argument, "#1");
}

TEST(ScenarioTest, ReportsTheFirstErrorWithItsLine) {
  struct Row {
    const char* text;
    int line;
    const char* message_part;
  };
  const Row rows[] = {
      {"launch host", 1, "unknown step \"launch\""},
      {"start host\ncreate tab", 2, "tab N"},
      {"create tab 0", 1, "positive routing id"},
      {"create tab one", 1, "tab N"},
      {"navigate tab 1", 1, "to URL"},
      {"go up in tab 1", 1, "\"go back\" or \"go forward\""},
      {"go back tab 1", 1, "in tab N"},
      {"go back in tab 1 by 0", 1, "by K"},
      {"go forward in tab 1 by", 1, "by K"},
      {"expect X on tabs 5 to 3", 1, "tabs N to M"},
      {"expect X on tabs 5", 1, "tabs N to M"},
      {"expect X on tabs 0 to 3", 1, "tabs N to M"},
      {"expect X on tabs 1 to 20000", 1, "at most 10000 tabs"},
      {"wait 5 minutes", 1, "duration"},
      {"wait", 1, "duration"},
      {"expect", 1, "message name is missing"},
      {"expect X with", 1, "FIELD=VALUE"},
      {"expect X with novalue", 1, "FIELD=VALUE"},
      {"expect X with =3", 1, "field name is missing"},
      {"expect X within soon", 1, "duration"},
      {"expect no X", 1, "for D"},
      {"find \"unclosed in tab 1", 1, "quote is not closed"},
      {"resize tab 1 to 10by20", 1, "WIDTHxHEIGHT"},
      {"zoom tab 1 sideways", 1, "\"in\", \"out\""},
      {"close tab 1 now", 1, "unexpected words at the end: now"},
      {"send message 0x10002 to tab", 1, "to tab N"},
      {"\"start\" host", 1, "unknown step"},  // a quoted word is never a keyword
      {"title", 1, "title is missing"},
      {"expect window tab 1", 1, "in tab N"},
      {"expect control call", 1, "name is missing"},
      {"expect control chat X", 1, "call, site, event or note"},
      {"expect no control note X within 1 s", 1, "for D"},
      {"expect no window message 0x100 in tab 1", 1, "for D"},
      {"press ctrl+meta in tab 1", 1, "unknown key"},
      {"press A tab 1", 1, "in tab N"},
      {"click ctrl+wheel at 1 2 in tab 1", 1, "unknown button"},
      {"click meta+left at 1 2 in tab 1", 1, "unknown button"},
      {"click left 1 2 in tab 1", 1, "at X Y"},
      {"click left at 1 in tab 1", 1, "at X Y"},
      {"control of tab 1 does", 1, "request is missing"},
      {"control of tab 1 answers x", 1, "answers TEXT to WORDS"},
      {"control of tab 1 answers x to", 1, "request is missing"},
      {"post 0x10000 to main window", 1, "window message number"},
      {"post 0x9400 to tab 1", 1, "to main window"},
      {"measure browser", 1, "measure host"},
      {"answer state late", 1, "from tabs|error|never"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const browser_sim::ParseResult result = ParseScenario(row.text);
    // ASSERT stops before error-> is read if a row parses without error.
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->line, row.line);
    EXPECT_NE(result.error->message.find(row.message_part), std::string::npos)
        << result.error->message;
  }
}

TEST(ScenarioTest, Durations) {
  struct Row {
    const char* number;
    const char* unit;
    std::optional<int> ms;
  };
  // Only ms and s are accepted and fractions scale, so 2.5 s is 2500 ms. Negative and empty
  // numbers are refused, and 3601 s, just over an hour, is over the limit.
  const Row rows[] = {
      {"500", "ms", 500},      {"10", "s", 10000},          {"2.5", "s", 2500},
      {"0", "ms", 0},          {"1", "min", std::nullopt},  {"-1", "s", std::nullopt},
      {"", "s", std::nullopt}, {"3601", "s", std::nullopt},  // more than an hour
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.number) + row.unit);
    EXPECT_EQ(ParseDuration(row.number, row.unit), row.ms);
  }
  // Inside a step the unit may be attached to the number or separated from it.
  EXPECT_EQ(ParseOne("wait 250ms").duration_ms, 250);
  EXPECT_EQ(ParseOne("wait 3 s").duration_ms, 3000);
}

TEST(ScenarioTest, SubstitutesVariables) {
  const browser_sim::Variables variables = {{"SERVER", "http://127.0.0.1:8000"}, {"N", "7"}};
  struct Row {
    const char* text;
    std::optional<std::string> expanded;
    const char* unknown;
  };
  // $NAME ends before a / or a dot, as in page$N.html. ${NAME} is used when letters follow, and $$
  // gives a literal $. On failure the result is empty and unknown receives the offending text: the
  // variable name, the unclosed ${SERVER, or a lone $.
  const Row rows[] = {
      {"$SERVER/a", "http://127.0.0.1:8000/a", ""},
      {"${SERVER}x", "http://127.0.0.1:8000x", ""},
      {"page$N.html", "page7.html", ""},
      {"cost $$5", "cost $5", ""},
      {"no variables", "no variables", ""},
      {"$MISSING/a", std::nullopt, "MISSING"},
      {"${SERVER", std::nullopt, "${SERVER"},
      {"a $ b", std::nullopt, "$"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string unknown;
    // unknown starts empty and stays empty when every variable is known.
    EXPECT_EQ(Substitute(row.text, variables, &unknown), row.expanded);
    EXPECT_EQ(unknown, row.unknown);
  }
}

}  // namespace
