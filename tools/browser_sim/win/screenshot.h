// A picture of a window as it is on the screen, written as a PNG. Child windows of other processes
// do not reach this process's copy of the screen under Wine: their pictures come as patches.
#ifndef TESSEL_TOOLS_BROWSER_SIM_WIN_SCREENSHOT_H_
#define TESSEL_TOOLS_BROWSER_SIM_WIN_SCREENSHOT_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace browser_sim {

// A picture pasted over the copy of the screen: under Wine a child window of another process
// never reaches this process's view of the screen, so its process draws it and it is pasted here.
struct ScreenPatch {
  POINT origin{};  // screen coordinates of the picture's top-left pixel
  RECT clip{};     // screen rectangle outside which nothing is pasted
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgrx;  // width * height pixels, 4 bytes each, top row first
};

// Brings the window to the top, lets it and its children paint, copies its screen rectangle (the
// part on the screen), pastes the patches and writes it to path. False on failure.
[[nodiscard]] bool WriteWindowPng(HWND window, const std::wstring& path,
                                  const std::vector<ScreenPatch>& patches = {});

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_WIN_SCREENSHOT_H_
