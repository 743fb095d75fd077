// Scenario: the script of one browser session, read from a small text file. One step a line, in
// words that tell the story of the session; "#" starts a comment, "..." quotes text with spaces
// (\" and \\ inside), $NAME or ${NAME} is replaced when the step runs (SERVER, PORT, PROFILE,
// HOST_PID, CHANNEL, and whatever the command line defines).
//
//   title "A tab shows a page"
//   start host
//   expect Hello
//   expect ViewHostMsg_GetProfilePath
//   create tab 1
//   expect ViewHostMsg_RenderViewReady on tab 1
//   navigate tab 1 to $SERVER/index.html
//   expect ViewHostMsg_FrameNavigate on tab 1 with page_id=1 url=$SERVER/index.html within 20 s
//   close pipe
//   expect host exit code 0
//
// The steps (N: a routing id; D: a duration such as "500 ms" or "10 s"):
//
//   title TEXT                      note TEXT                   timeout D (default for expects)
//   start host [with ARGS]          close pipe                  wait D
//   start host to remove cache since T [with ARGS]   the cache-removal mode (no pipe)
//   create tab N                    attach tab N                close tab N
//                                   (create: $TAB_WIDTH_N and $TAB_HEIGHT_N are the tab window's
//                                   size)
//   navigate tab N to URL           reload tab N                stop tab N
//   go back|forward in tab N [by K]  a history navigation K entries (default 1) from the page
//                                   the tab shows, to the page id and address it committed there
//   find TEXT in tab N [backward]   stop finding in tab N
//   zoom tab N in|out|reset         zoom tab N to level L       resize tab N to WxH
//   focus tab N                     unfocus tab N               set encoding of tab N to NAME
//   capture thumbnail of tab N      fetch favicon URL for tab N [size S]
//   set next page id P              zoom views of URL to level L
//   discard cache on|off
//   send NAME to tab N|control|none [with VALUE...] [cut after FIELD]   any browser message by its
//                                   catalogue name; values in parameter order, a record's fields
//                                   as FIELD=VALUE; "cut after" ends the payload after that field
//                                   of the record (a message whose parameters do not read)
//   send message TYPE to tab N|control|none [payload HEX]   a message with any type and payload
//   cookie URL LINE                 the browser's own cookie, as a server would have set it (an
//                                   expired one deletes it)
//   visit URL                       a page in the browser's history
//   refuse new windows              accept new windows          answer engine E
//   answer cookies from jar|empty|error|huge|never   how ViewHostMsg_GetCookies is answered: the
//                                   jar, an empty line, the reply-error flag, 2 MiB, no reply
//   answer state from tabs|error|never   how ViewHostMsg_QueryState is answered: from the tab's
//                                   history, the reply-error flag, no reply
//   expect NAME [on tab N] [with FIELD=VALUE|FIELD~=PART ...] [within D]
//   expect NAME on tabs N to M [with ...] [within D]   every tab from N to M sends one, in any
//                                   order among the tabs; each tab's after the message the
//                                   previous expectation matched for that tab (the messages of
//                                   other tabs are not passed over; no later expectation matches
//                                   a message again)
//   look for NAME [on tab N] [with ...] [within D]   as expect, but only reported: for what may
//                                   not exist yet
//   expect nothing for D            expect no NAME [on tab N] [with ...] for D   (both also fail
//                                   when the host exits or its pipe breaks meanwhile)
//   expect cookies for URL are TEXT [as script]
//   expect host exit [code C] [within D]
//   expect host running             the host has not exited and its pipe is open
//   expect empty debug log
//   screenshot [FILE]
//
// The host's windows and its WebBrowser control (the stand-in control of the test prefix):
//
//   expect window in tab N [with FIELD=VALUE ...] [within D]   a child window of the tab window
//                                   (fields: class, title, width, height, visible); once seen,
//                                   $WINDOW_N is its handle and $BROWSER_PTR_N its "BROWSER_PTR"
//                                   property (both stay set after it has gone)
//   expect no window in tab N [within D]   the tab window has no child window (any more)
//   expect window message MSG in tab N [with wparam=W lparam=L] [within D]   the host sent or
//                                   posted that message to the tab window, after the one the
//                                   previous such expectation matched
//   expect no window message MSG in tab N [with ...] for D
//   expect control KIND NAME [with FIELD=VALUE ...] [within D]   the stand-in's call log (kind
//                                   call, site, event or note) holds that entry after the one the
//                                   previous control expectation matched; field "control" is
//                                   the control's number; $CONTROL is the last match's
//   expect no control KIND NAME [with ...] for D   no such entry comes meanwhile
//   press KEY in tab N              KEY: a virtual key ("F5", "A", "Tab", "Shift", "0x70") with
//                                   "ctrl+", "shift+", "alt+" before it; posts the key down and
//                                   up to the control's innermost window in that tab, with the
//                                   modifiers held in the control thread's key state
//   click BUTTON at X Y in tab N    BUTTON: left, middle or right, with "ctrl+", "shift+", "alt+"
//                                   before it; posts the mouse move, button down and up at the
//                                   point (client coordinates) to the control's innermost window
//                                   in that tab, the modifiers held as for press
//   control of tab N does WORDS     a request to the stand-in of that tab ("open URL", "close",
//                                   "hang D", "click X Y"): its control id is put after WORDS's
//                                   first
//   control of tab N answers [containing] TEXT to WORDS   the same request; its reply must be
//                                   exactly TEXT (or hold it) ("highlights" with "": the page
//                                   shows no highlight)
//   post MSG to main window|window of tab N [wparam W] [lparam L]   a window message from this
//                                   process to the host's window "main" or the tab's hosting
//                                   window (numbers or $VARIABLES)
//   measure host [as LABEL]         the host's handles, threads and private bytes, traced as a
//                                   "host_figures" event
#ifndef TESSEL_TOOLS_BROWSER_SIM_SCENARIO_H_
#define TESSEL_TOOLS_BROWSER_SIM_SCENARIO_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browser_sim {

enum class StepKind {
  kTitle,
  kNote,
  kTimeout,
  kStartHost,
  kClosePipe,
  kWait,
  kCreateTab,
  kAttachTab,
  kCloseTab,
  kNavigate,
  kTravel,  // go back or forward: number is the offset in the tab's history
  kReload,
  kStop,
  kFind,
  kStopFind,
  kZoom,
  kResize,
  kFocus,
  kFocusBrowser,  // the browser's own window takes the keyboard focus
  kSetEncoding,
  kCaptureThumbnail,
  kFetchFavicon,
  kSetNextPageId,
  kZoomHostViews,
  kDiscardCache,
  kSendNamed,
  kSendMessage,
  kCookie,
  kVisit,
  kRefuseWindows,
  kAnswerEngine,
  kAnswerCookies,
  kAnswerState,
  kExpect,
  kLookFor,
  kExpectNothing,
  kExpectNo,
  kExpectCookies,
  kExpectHostExit,
  kExpectHostRunning,
  kExpectEmptyDebugLog,
  kScreenshot,
  kExpectWindow,
  kExpectNoWindow,
  kExpectControl,
  kExpectNoControl,
  kExpectWindowMessage,
  kExpectNoWindowMessage,
  kPressKey,
  kClick,
  kControlDoes,
  kPostWindow,
  kMeasureHost,
};

// One FIELD=VALUE (or FIELD~=PART) of an expect step.
struct FieldCondition {
  std::string field;
  std::string value;  // variables not yet replaced
  bool contains = false;
};

// Where a sent message goes.
enum class Target { kTab, kControl, kNone };

struct Step {
  StepKind kind = StepKind::kNote;
  int line = 0;      // 1-based line in the file
  std::string text;  // the step as written, for traces and failures

  int tab = 0;                   // "tab N", "on tab N"
  std::optional<int> on_tab;     // expect: the routing id the message must carry
  std::optional<int> last_tab;   // expect "on tabs N to M": M (on_tab is N)
  Target target = Target::kTab;  // send
  std::string name;              // message name (expect, send)
  std::string argument;          // URL, text, file, arguments, encoding
  std::string second_argument;   // cookie line, expected cookies, payload
  std::int64_t number = 0;  // level, page id, size, engine, type, exit code, zoom command, time
  bool has_number = false;  // number was given (exit code, favicon size)
  int width = 0;
  int height = 0;
  bool flag = false;             // backward, as script, discard on, cache removal, a checked answer
  bool answer_contains = false;  // control answers containing TEXT
  std::optional<int> duration_ms;  // wait, for, within
  std::vector<FieldCondition> conditions;
  std::vector<std::string> values;  // send NAME ... with
  std::string cut_after;            // send NAME ... cut after FIELD
  // press: the virtual key and its modifiers; click: the button (0 left, 1 middle, 2 right), its
  // modifiers and the point in x and y; post: wparam and lparam as written.
  unsigned key = 0;
  int x = 0;
  int y = 0;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

struct Scenario {
  std::string title;
  std::vector<Step> steps;
};

struct ParseError {
  int line = 0;
  std::string message;
};

// Reads a whole scenario; the first error ends the reading.
struct ParseResult {
  Scenario scenario;
  std::optional<ParseError> error;
};
[[nodiscard]] ParseResult ParseScenario(std::string_view text);

// A key of a "press" step: "F5", "ctrl+F", "alt+F6", "Shift", "A", "0x70".
struct KeyPress {
  unsigned key = 0;  // the virtual key code
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};
[[nodiscard]] std::optional<KeyPress> ParseKey(std::string_view text);

// "500 ms", "10 s", "2.5s", "250ms": milliseconds, or nothing.
[[nodiscard]] std::optional<int> ParseDuration(std::string_view number, std::string_view unit);

// Replaces $NAME and ${NAME} (NAME: letters, digits, "_") by their values ("$$" is a "$");
// nothing when a name is unknown (*unknown then names it).
using Variables = std::map<std::string, std::string, std::less<>>;
[[nodiscard]] std::optional<std::string> Substitute(std::string_view text,
                                                    const Variables& variables,
                                                    std::string* unknown);

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_SCENARIO_H_
