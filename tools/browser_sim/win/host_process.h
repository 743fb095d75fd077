// HostProcess: the engine host as the browser starts it: a separate process, optionally run from
// a copy in a folder of the session's own (so that the "debug.log" it writes beside itself belongs
// to this session).
#ifndef TESSEL_TOOLS_BROWSER_SIM_WIN_HOST_PROCESS_H_
#define TESSEL_TOOLS_BROWSER_SIM_WIN_HOST_PROCESS_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "base/win/launched_process.h"
#include "base/win/scoped_handle.h"

namespace browser_sim {

class HostProcess {
 public:
  // Starts "<program>" arguments in the program's folder. Null on failure.
  static std::unique_ptr<HostProcess> Start(const std::wstring& program,
                                            const std::wstring& arguments);

  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;
  // Ends the process if it still runs.
  ~HostProcess();

  // The exit code, or nothing while it runs (or after timeout_ms of waiting).
  [[nodiscard]] std::optional<DWORD> WaitForExit(DWORD timeout_ms);
  void Terminate();

  [[nodiscard]] DWORD pid() const noexcept { return process_.id(); }
  [[nodiscard]] HANDLE handle() const noexcept { return process_.process(); }
  [[nodiscard]] const std::wstring& command_line() const noexcept { return command_line_; }
  // "debug.log" beside the program ("" when it does not exist).
  [[nodiscard]] std::string ReadDebugLog() const;

 private:
  HostProcess() = default;

  base::win::LaunchedProcess process_;
  std::wstring program_;
  std::wstring command_line_;
};

// The folder of a path (without the last separator), or "." for a bare name.
[[nodiscard]] std::wstring DirectoryOf(const std::wstring& path);

// The whole content of a file; nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::wstring& path);

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_WIN_HOST_PROCESS_H_
