// The diagnostic log's Windows backend.
//
// Records go to "debug.log" in the executable's directory, or, when that file cannot be opened,
// to "debug.log" in the current directory, or nowhere. The file is opened at the first record and
// shared with other processes: every record is appended at the file's end while holding the named
// mutex "Global\" + the file's full path with '\' replaced by '/', so records of processes that
// share the file never interleave. Records of severity ERROR and above also go to standard error.
// A FATAL record ends the process through a breakpoint exception (the crash handler's way in).
#ifndef TESSEL_BASE_WIN_LOG_BACKEND_H_
#define TESSEL_BASE_WIN_LOG_BACKEND_H_

#include <string>
#include <string_view>

namespace base::win {

// Makes this backend the process's log backend. Call once, first thing at start-up.
void InstallLogBackend() noexcept;

// "debug.log" in place of everything after the last backslash of module_path.
[[nodiscard]] std::wstring LogFileBesideModule(std::wstring_view module_path);

// The name of the mutex that serialises writers of the log file at log_file_path.
[[nodiscard]] std::wstring LogMutexName(std::wstring_view log_file_path);

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_LOG_BACKEND_H_
