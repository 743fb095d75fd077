// Starting a program: one place that builds its command line and owns what CreateProcessW returns.
#ifndef TESSEL_BASE_WIN_LAUNCH_PROCESS_H_
#define TESSEL_BASE_WIN_LAUNCH_PROCESS_H_

#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/win/launched_process.h"

namespace base::win {

struct LaunchOptions {
  // Empty: the caller's current directory.
  std::wstring working_directory;
  // Standard handles for the child. Setting any of them makes the child inherit handles (they
  // must be inheritable); the ones left null give the child none.
  HANDLE std_input = nullptr;
  HANDLE std_output = nullptr;
  HANDLE std_error = nullptr;
  // Whether the child inherits this process's inheritable handles (implied by std handles).
  bool inherit_handles = false;
};

// One argument quoted the way CommandLineToArgvW and the C runtime read it back: unchanged when it
// has no space, tab, newline or quote and is not empty; otherwise in quotes, with quotes escaped
// and the backslashes before them and before the closing quote doubled.
[[nodiscard]] std::wstring QuoteArgument(std::wstring_view argument);

// The quoted arguments joined by spaces.
[[nodiscard]] std::wstring JoinArguments(std::initializer_list<std::wstring_view> arguments);

// The command line LaunchProcess gives a program: the path in quotes (a path holds no quote),
// then `arguments` as written.
[[nodiscard]] std::wstring ProgramCommandLine(std::wstring_view program,
                                              std::wstring_view arguments);

// Starts `program` (a path) with ProgramCommandLine(program, arguments); build the arguments with
// QuoteArgument. On success fills `out`; on failure returns the error and leaves `out` alone.
[[nodiscard]] HRESULT LaunchProcess(const std::wstring& program, std::wstring_view arguments,
                                    const LaunchOptions& options, LaunchedProcess& out);

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_LAUNCH_PROCESS_H_
