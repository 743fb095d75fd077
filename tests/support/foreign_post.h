// Window messages posted from another process (tessel_window_poster), for tests of windows that
// any program on the desktop can reach.
//
//   EXPECT_EQ(test_support::PostFromAnotherProcess(window, {{0x9400, 1, 0x1234}}), 0u);
#ifndef TESSEL_TESTS_SUPPORT_FOREIGN_POST_H_
#define TESSEL_TESTS_SUPPORT_FOREIGN_POST_H_

#include <windows.h>

#include <vector>

namespace test_support {

struct WindowPost {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// Posts the messages in order from a new process and waits for it: its exit code (0: every post
// was accepted), or a value with the top bit set when it could not be run.
[[nodiscard]] DWORD PostFromAnotherProcess(HWND window, const std::vector<WindowPost>& posts);

}  // namespace test_support

#endif  // TESSEL_TESTS_SUPPORT_FOREIGN_POST_H_
