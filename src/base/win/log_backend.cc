#include "base/win/log_backend.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/logging.h"
#include "base/win/critical_section.h"
#include "base/win/scoped_handle.h"

namespace base::win {
namespace {

constexpr wchar_t kLogFileName[] = L"debug.log";
// How long a record waits for the file's named mutex. Another program may hold it (the name is
// open to the session): after this the record is written all the same, so that holding the
// mutex can never stop a thread that logs, such as the IO thread on its way to exit.
constexpr DWORD kMutexWaitMs = 2000;

class LogFile {
 public:
  LogFile() { Open(); }

  void Append(std::string_view record) {
    if (!file_) return;
    // The process lock keeps this process's threads apart even when the mutex is missing; the
    // mutex keeps other processes out between the seek and the write.
    std::lock_guard guard(lock_);
    const DWORD wait = mutex_ ? ::WaitForSingleObject(mutex_.Get(), kMutexWaitMs) : WAIT_FAILED;
    // An abandoned mutex (its last owner died while writing) is ours all the same.
    const bool owned = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    LARGE_INTEGER zero = {};
    ::SetFilePointerEx(file_.Get(), zero, nullptr, FILE_END);
    DWORD written = 0;
    ::WriteFile(file_.Get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    if (owned) ::ReleaseMutex(mutex_.Get());
  }

 private:
  static ScopedFileHandle OpenForAppend(const std::wstring& path) {
    return ScopedFileHandle(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  }

  static std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (length == 0) return std::wstring();
      if (length < path.size()) {
        path.resize(length);
        return path;
      }
      path.resize(path.size() * 2);  // truncated: try a larger buffer
    }
  }

  void Open() {
    // Beside the executable or nowhere: never in whatever folder happens to be current, which
    // whoever starts the program chooses (a share, a folder another user reads).
    const std::wstring path = LogFileBesideModule(ModulePath());
    file_ = OpenForAppend(path);
    if (!file_) return;
    // A name the system refuses (too long) leaves the process lock alone guarding the writes.
    mutex_.Reset(::CreateMutexW(nullptr, FALSE, LogMutexName(path).c_str()));
  }

  CriticalSection lock_;
  ScopedFileHandle file_;
  ScopedHandle mutex_;
};

LogFile& TheLogFile() {
  // Opened by the first record, whichever thread writes it; kept until the process ends.
  static LogFile* const log_file = new LogFile();
  return *log_file;
}

void WriteToStandardError(std::string_view record) noexcept {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(error, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
}

std::uint32_t SaveError() noexcept { return ::GetLastError(); }

void RestoreError(std::uint32_t error) noexcept { ::SetLastError(error); }

void Emit(LogSeverity severity, std::string_view file, int line,
          std::string_view message) noexcept {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  const LogTime time{now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  const std::string record = FormatLogRecord(time, severity, file, line, message);
  if (severity >= LOG_ERROR) WriteToStandardError(record);
  TheLogFile().Append(record);
}

[[noreturn]] void Fatal() noexcept {
  ::DebugBreak();
  // Reached only when a debugger let the breakpoint go on.
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(EXCEPTION_BREAKPOINT));
  std::abort();
}

}  // namespace

void InstallLogBackend() noexcept {
  LogBackend backend;
  backend.save_error = &SaveError;
  backend.restore_error = &RestoreError;
  backend.emit = &Emit;
  backend.fatal = &Fatal;
  SetLogBackend(backend);
}

std::wstring LogFileBesideModule(std::wstring_view module_path) {
  const std::size_t last = module_path.find_last_of(L'\\');
  if (last == std::wstring_view::npos) return kLogFileName;
  return std::wstring(module_path.substr(0, last + 1)) + kLogFileName;
}

std::wstring LogMutexName(std::wstring_view log_file_path) {
  std::wstring name = L"Global\\";
  name.append(log_file_path);
  std::replace(name.begin() + 7, name.end(), L'\\', L'/');
  return name;
}

}  // namespace base::win
