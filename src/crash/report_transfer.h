// Posts the crash report with WinINet in asynchronous mode on a worker thread, within an overall
// time limit, and stores the server's answer in a file.
#ifndef TESSEL_CRASH_REPORT_TRANSFER_H_
#define TESSEL_CRASH_REPORT_TRANSFER_H_

#include <span>

namespace crash {

inline constexpr unsigned long kTransferLimitMs = 10000;

enum class TransferOutcome {
  kCompleted,    // the answer was read to its end
  kFailed,       // a step failed (no connection, refused, ...)
  kTimedOut,     // the overall limit passed first
  kRejectedUrl,  // not an http or https URL: no request was made
  kNoThread,     // the worker thread or its state could not be set up
};

struct TransferRequest {
  const wchar_t* url = nullptr;
  // An existing file that receives the answer; the transfer does not examine it.
  const wchar_t* response_path = nullptr;
  unsigned long limit_ms = kTransferLimitMs;
  // Copied before the transfer starts: the caller may free it once PostReport returns.
  std::span<const char> body;
};

// Starts the worker thread, waits for it without a limit of its own (the worker keeps to
// `limit_ms`, checked at least every 500 ms) and returns how the transfer ended.
[[nodiscard]] TransferOutcome PostReport(const TransferRequest& request) noexcept;

// True on the worker thread of a transfer that is running.
[[nodiscard]] bool IsTransferThread() noexcept;

}  // namespace crash

#endif  // TESSEL_CRASH_REPORT_TRANSFER_H_
