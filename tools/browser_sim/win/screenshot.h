// A picture of a window as it is on the screen (child windows of other processes included, which
// a window cannot be asked to paint), written as a PNG.
#ifndef TESSEL_TOOLS_BROWSER_SIM_WIN_SCREENSHOT_H_
#define TESSEL_TOOLS_BROWSER_SIM_WIN_SCREENSHOT_H_

#include <windows.h>

#include <string>

namespace browser_sim {

// Brings the window to the top, lets it and its children paint, copies its screen rectangle (the
// part on the screen) and writes it to path. False on failure.
[[nodiscard]] bool WriteWindowPng(HWND window, const std::wstring& path);

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_WIN_SCREENSHOT_H_
