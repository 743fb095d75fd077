// A started process: owns its process and main-thread handles.
#ifndef TESSEL_BASE_WIN_LAUNCHED_PROCESS_H_
#define TESSEL_BASE_WIN_LAUNCHED_PROCESS_H_

#include <windows.h>

#include <optional>

#include "base/win/scoped_handle.h"

namespace base::win {

class LaunchedProcess {
 public:
  LaunchedProcess() noexcept = default;
  // Takes over both handles of a CreateProcess result.
  explicit LaunchedProcess(const PROCESS_INFORMATION& info) noexcept
      : process_(info.hProcess), thread_(info.hThread), id_(info.dwProcessId) {}

  [[nodiscard]] HANDLE process() const noexcept { return process_.Get(); }
  [[nodiscard]] HANDLE thread() const noexcept { return thread_.Get(); }
  [[nodiscard]] DWORD id() const noexcept { return id_; }
  explicit operator bool() const noexcept { return static_cast<bool>(process_); }

  // Whether the process ended within timeout_ms.
  [[nodiscard]] bool Wait(DWORD timeout_ms) const noexcept {
    return process_ && ::WaitForSingleObject(process_.Get(), timeout_ms) == WAIT_OBJECT_0;
  }
  // The exit code once the process has ended; nullopt while it runs (STILL_ACTIVE is also an exit
  // code a process may choose, so the code alone cannot tell).
  [[nodiscard]] std::optional<DWORD> ExitCode() const noexcept {
    DWORD code = 0;
    if (!Wait(0) || !::GetExitCodeProcess(process_.Get(), &code)) return std::nullopt;
    return code;
  }
  // Ends the process with exit_code unless it has ended, and waits up to timeout_ms for it.
  void Terminate(UINT exit_code, DWORD timeout_ms) const noexcept {
    if (!process_ || Wait(0)) return;
    ::TerminateProcess(process_.Get(), exit_code);
    static_cast<void>(Wait(timeout_ms));
  }
  // Closes both handles without touching the process.
  void Reset() noexcept {
    process_.Reset();
    thread_.Reset();
    id_ = 0;
  }

 private:
  ScopedHandle process_;
  ScopedHandle thread_;
  DWORD id_ = 0;
};

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_LAUNCHED_PROCESS_H_
