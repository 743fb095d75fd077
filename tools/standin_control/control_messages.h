// The private messages of the control's message-only window.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_MESSAGES_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_MESSAGES_H_

#include <windows.h>

#include "page_loader.h"

namespace standin {

// wParam: frame number, lParam: navigation number. A navigation's first asynchronous step.
inline constexpr UINT kStartLoadMessage = WM_APP + 0x50;
// lParam: a std::function<void()>* the receiver runs and deletes.
inline constexpr UINT kTaskMessage = WM_APP + 0x52;
// Sent by the test channel's thread: lParam is a ChannelCall* (see channel_server.h).
inline constexpr UINT kChannelMessage = WM_APP + 0x53;
static_assert(kLoadFinishedMessage != kStartLoadMessage && kLoadFinishedMessage != kTaskMessage &&
              kLoadFinishedMessage != kChannelMessage);

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_MESSAGES_H_
