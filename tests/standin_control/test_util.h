// Helpers of the stand-in control's tests: addresses on the loopback test server, its request
// log, and event lists in a form tests compare.
#ifndef TESSEL_TESTS_STANDIN_CONTROL_TEST_UTIL_H_
#define TESSEL_TESTS_STANDIN_CONTROL_TEST_UTIL_H_

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "channel/standin_channel.h"
#include "event_recorder.h"

namespace standin::test {

// "http://127.0.0.1:<TESSEL_HTTP_PORT>" + path.
[[nodiscard]] std::wstring ServerUrl(std::wstring_view path);
// The requests the test server has logged so far, as "METHOD /path".
[[nodiscard]] std::vector<std::string> ServerRequests();
// The same requests as the server logged them (one JSON object each, the body in base64).
[[nodiscard]] std::vector<std::string> ServerRequestLines();
// An event as a test names it: "NavigateComplete2 top /standin/index.html",
// "NavigateError /status/404 404", "CommandStateChange 2 0", "TitleChange Stand-in index".
// The server's address is left out of URLs.
[[nodiscard]] std::string Describe(const RecordedEvent& event, IUnknown* top);
// The events whose DISPIDs are listed, described.
[[nodiscard]] std::vector<std::string> Described(const std::vector<RecordedEvent>& events,
                                                 std::initializer_list<DISPID> ids, IUnknown* top);

// The test channel's number of the control whose "Shell Embedding" window this is; 0 if none.
[[nodiscard]] int ChannelControlId(StandinChannel& channel, HWND embedding);
// The control's entries of the stand-in's log from seq on with this kind and name.
[[nodiscard]] std::vector<LogEntry> LogEntries(StandinChannel& channel, uint64_t from, int control,
                                               const std::string& kind, const std::string& name);

// The DISPIDs a host acts on; ProgressChange and StatusTextChange are left out.
inline constexpr std::initializer_list<DISPID> kNavigationEvents = {104, 105, 106, 113, 250, 251,
                                                                    252, 259, 269, 270, 271, 273};

}  // namespace standin::test

#endif  // TESSEL_TESTS_STANDIN_CONTROL_TEST_UTIL_H_
