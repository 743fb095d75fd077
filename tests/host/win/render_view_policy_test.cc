// How a page's new window is shown: the policy from the keys held and the popup flag, and the
// disposition each policy asks the browser for.
#include <gtest/gtest.h>

#include "host/win/render_view_ie.h"
#include "ipc/messages/window_open_disposition.h"

namespace {

TEST(RenderViewPolicyTest, ShowPolicyFromKeysAndPopupFlag) {
  struct Case {
    const char* name;
    bool popup, ctrl, shift;
    std::int32_t policy;
    std::int32_t disposition;
  };
  const Case cases[] = {
      {"no key", false, false, false, 4, NEW_FOREGROUND_TAB},
      {"ctrl", false, true, false, 3, NEW_BACKGROUND_TAB},
      {"ctrl+shift", false, true, true, 4, NEW_FOREGROUND_TAB},
      {"shift", false, false, true, 5, NEW_WINDOW},
      {"popup", true, false, false, 5, NEW_WINDOW},
      {"popup with ctrl", true, true, false, 5, NEW_WINDOW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t policy = RenderView_IE::ShowPolicy(c.popup, c.ctrl, c.shift);
    EXPECT_EQ(policy, c.policy);
    EXPECT_EQ(RenderView_IE::DispositionForPolicy(policy), c.disposition);
  }
}

TEST(RenderViewPolicyTest, DispositionTable) {
  const std::int32_t expected[] = {9, 7, 1, 4, 3, 6, 5};
  for (std::int32_t policy = 0; policy < 7; ++policy) {
    EXPECT_EQ(RenderView_IE::DispositionForPolicy(policy), expected[policy]) << policy;
  }
  for (const std::int32_t other : {-1, 7, 1000, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(RenderView_IE::DispositionForPolicy(other), 9) << other;
  }
}

}  // namespace
