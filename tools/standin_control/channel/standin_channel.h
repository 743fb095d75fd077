// The client side of the stand-in control's test channel (protocol.h): for tests and the
// browser simulator, in the same process as the controls or in another one of the prefix.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_CHANNEL_STANDIN_CHANNEL_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_CHANNEL_STANDIN_CHANNEL_H_

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/win/scoped_handle.h"

#include "channel/log_line.h"
#include "channel/protocol.h"

namespace standin {

class StandinChannel {
 public:
  StandinChannel(const StandinChannel&) = delete;
  StandinChannel& operator=(const StandinChannel&) = delete;
  StandinChannel(StandinChannel&& other) noexcept;
  StandinChannel& operator=(StandinChannel&& other) noexcept;
  ~StandinChannel();

  // Connects to the stand-in controls of process_id, waiting up to timeout_ms for the pipe
  // (it appears with the process's first control). nullopt when it never does.
  [[nodiscard]] static std::optional<StandinChannel> Connect(DWORD process_id, DWORD timeout_ms);

  // One request; nullopt when the pipe broke. While waiting, the calling thread's window
  // messages are dispatched, so a test may drive controls living on its own thread.
  [[nodiscard]] std::optional<ChannelReply> Call(const std::vector<std::string>& fields);

  // The log from sequence number from on (empty when the pipe broke).
  [[nodiscard]] std::vector<LogEntry> ReadLog(uint64_t from = 1);
  [[nodiscard]] uint64_t LastSeq();
  // Waits until an entry after from matches, dispatching messages and asking every 20 ms;
  // nullopt after timeout_ms.
  [[nodiscard]] std::optional<LogEntry> WaitFor(uint64_t from,
                                                const std::function<bool(const LogEntry&)>& match,
                                                DWORD timeout_ms);

 private:
  explicit StandinChannel(base::win::ScopedFileHandle pipe) noexcept : pipe_(std::move(pipe)) {}
  void Close() noexcept;

  base::win::ScopedFileHandle pipe_;
};

// Waits for an event while dispatching the calling thread's messages; false on time-out.
bool WaitPumping(HANDLE event, DWORD timeout_ms);
// Dispatches the calling thread's messages for duration_ms.
void PumpFor(DWORD duration_ms);

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_CHANNEL_STANDIN_CHANNEL_H_
