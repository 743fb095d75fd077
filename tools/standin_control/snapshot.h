// The control's picture written to a file, for a screenshot taken by another process: under Wine
// a window of this process inside another process's window never reaches that process's view of
// the screen, so the screenshot's taker pastes this picture where the window is.
//
// File: "TSNP", then width and height (little-endian int32), then width * height pixels, 4 bytes
// each (blue, green, red, unused), top row first.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_SNAPSHOT_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_SNAPSHOT_H_

#include <objidl.h>
#include <windows.h>

#include <string>

namespace standin {

// Draws view (its content aspect) at width x height into a picture and writes it to path. False
// when either fails.
bool WriteSnapshot(IViewObject* view, int width, int height, const std::wstring& path);

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_SNAPSHOT_H_
