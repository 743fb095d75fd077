// A small program for the diagnostic log's tests: installs the Windows log backend like the host
// does and writes records.
//
//   log_writer.exe <warning|error|fatal> <count> <text> [<start event>]
//
// Writes <count> records "<text> <n>", after the named event is set when one is given (so that
// two writers start together). Exits 0, or 3 when a log statement changed the thread's
// last error. For "fatal" it ends through the breakpoint exception, which its unhandled-exception
// filter turns into the exit code 0x80000003.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "base/logging.h"
#include "base/win/log_backend.h"

namespace {

LONG WINAPI ExitWithExceptionCode(EXCEPTION_POINTERS* pointers) {
  ::TerminateProcess(::GetCurrentProcess(), pointers->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc < 4 || argc > 5) return 2;
  if (argc == 5) {
    const HANDLE start = ::OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
    if (!start) return 2;
    const DWORD waited = ::WaitForSingleObject(start, 60000);
    ::CloseHandle(start);
    if (waited != WAIT_OBJECT_0) return 2;
  }
  const std::string severity_name = Narrow(argv[1]);
  const int count = std::atoi(Narrow(argv[2]).c_str());
  const std::string text = Narrow(argv[3]);
  base::LogSeverity severity = base::LOG_WARNING;
  if (severity_name == "error") severity = base::LOG_ERROR;
  if (severity_name == "fatal") {
    severity = base::LOG_FATAL;
    ::SetUnhandledExceptionFilter(&ExitWithExceptionCode);
  }
  base::win::InstallLogBackend();
  for (int n = 0; n < count; ++n) {
    const DWORD marker = 0x1234 + static_cast<DWORD>(n);
    ::SetLastError(marker);
    base::Log(severity) << text << " " << n;
    if (::GetLastError() != marker) return 3;
  }
  return 0;
}
