// The server side of the test channel (channel/protocol.h): a thread that owns the process's
// pipe, one thread per connected client, and the hand-over of requests to the controls'
// threads.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_CHANNEL_SERVER_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_CHANNEL_SERVER_H_

#include <windows.h>

#include <string>
#include <vector>

namespace standin {

class WebBrowserControl;

// A request for one control, sent to its message-only window with kChannelMessage.
struct ChannelCall {
  std::vector<std::string> fields;  // command, control id, arguments
  std::string reply;
};

// Starts the server once per process (later calls do nothing).
void StartChannelServer();
// On the control's thread: runs the call in lparam and returns 1.
LRESULT RunChannelCall(WebBrowserControl& control, LPARAM lparam);
// The reply for one request message (what a connection thread does with it).
[[nodiscard]] std::string HandleChannelRequest(const std::string& message);

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_CHANNEL_SERVER_H_
