/*
 * Table-driven checks of the pure pop-up rules: which gesture state each mouse message leaves
 * behind, whether a NewWindow3 request is blocked given its flags, page context, live user input,
 * Ctrl and gesture, and how NewWindow2 defers to an earlier answer. Each row carries a name given
 * to SCOPED_TRACE, so a failing row is named in the output.
 */
#include "interception/popup_rules.h"

#include <gtest/gtest.h>

namespace {

using popup::NewWindow3Request;

TEST(PopupRulesTest, MouseInputMakesAndEndsTheUsersAction) {
  struct Case {
    const char* name;
    unsigned message;
    bool inside;
    bool plugin;
    // An empty optional means the message leaves the current state alone; kNoGesture means the
    // message ends the user's action.
    std::optional<int> state;
  };
  // Only left presses and releases inside the view start an action, and a press on a plug-in gives
  // its own state; other buttons, double clicks and the wheel end it, while moves, presses outside
  // the view and a middle release change nothing.
  const Case cases[] = {
      {"left down in the view", 0x201, true, false, popup::kClickGesture},
      {"left up in the view", 0x202, true, false, popup::kClickGesture},
      {"left down on a plug-in", 0x201, true, true, popup::kPluginClickGesture},
      {"left down outside the view", 0x201, false, false, std::nullopt},
      {"a move", 0x200, true, false, std::nullopt},
      {"middle button up", 0x208, true, false, std::nullopt},
      {"right button down", 0x204, true, false, popup::kNoGesture},
      {"left double click", 0x203, true, false, popup::kNoGesture},
      {"middle button down", 0x207, true, false, popup::kNoGesture},
      {"wheel", 0x20A, true, false, popup::kNoGesture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(popup::GestureAfterMouse(c.message, c.inside, c.plugin), c.state);
  }
}

TEST(PopupRulesTest, NewWindow3Decisions) {
  constexpr std::uint32_t kFirst = popup::kNwmfFirst;
  constexpr std::uint32_t kUser = popup::kNwmfUserInited;
  constexpr std::uint32_t kDialog = popup::kNwmfHtmlDialog;
  constexpr std::uint32_t kUnloading = popup::kNwmfUnloading;
  struct Case {
    const char* name;
    NewWindow3Request request;
    bool blocked;
  };
  // filter_switch defaults to 1 for every row except the last two, where the engine's
  // user-initiated flag alone no longer unblocks the window.
  auto make = [](std::uint32_t flags, bool context, bool user, bool ctrl, int gesture,
                 std::uint16_t filter_switch = 1) {
    NewWindow3Request r;
    r.flags = flags;
    r.has_url_context = context;
    r.user_input_active = user;
    r.ctrl_held = ctrl;
    r.gesture = gesture;
    r.filter_switch = filter_switch;
    return r;
  };
  // The second and fourth rows differ only in kFirst, so a click unblocks only the first window;
  // gesture 4, the plug-in click, unblocks even without kFirst and even for a dialog, while a
  // dialog after a plain click needs Ctrl.
  const Case cases[] = {
      {"script, no action", make(kFirst, true, false, false, 0), true},
      {"script after a click", make(kFirst, true, true, false, 1), false},
      {"script after a click while unloading", make(kFirst | kUnloading, true, true, false, 1),
       true},
      {"not the first window, after a click", make(0, true, true, false, 1), true},
      {"the engine says the user opened it", make(kFirst | kUser, true, false, false, 0), false},
      {"no page asking", make(kFirst, false, false, false, 0), false},
      {"Ctrl held", make(kFirst, true, true, true, 0), false},
      {"a plug-in click", make(0, true, true, false, 4), false},
      {"dialog after a plain click", make(kFirst | kUser | kDialog, true, true, false, 1), true},
      {"dialog after a Ctrl-click", make(kFirst | kUser | kDialog, true, true, true, 1), false},
      {"dialog after a plug-in click", make(kDialog, true, true, false, 4), false},
      {"switch 0: the user's flag does not count", make(kFirst | kUser, true, false, false, 0, 0),
       true},
      {"switch 0: a click does", make(kUser, true, true, false, 1, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(popup::BlockNewWindow3(c.request), c.blocked);
  }
}

TEST(PopupRulesTest, NewWindow2IsDecidedByNewWindow3OnceSeen) {
  // Blocked only when both arguments are false; either one being true lets the window through.
  EXPECT_TRUE(popup::BlockNewWindow2(false, false));
  EXPECT_FALSE(popup::BlockNewWindow2(false, true));
  EXPECT_FALSE(popup::BlockNewWindow2(true, false));
}

}  // namespace
