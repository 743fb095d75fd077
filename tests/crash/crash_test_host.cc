// A stand-in for the engine host that installs the crash handler exactly as the program's entry
// does and then crashes on request. Test-only: the real program has no way to crash on purpose.
//
//   crash_test_host.exe --crash=<kind> --record=<file>
//     kind: access-violation  a write through a null pointer on the main thread
//           breakpoint        a breakpoint exception, as a failed check raises
//           two-threads       two threads fault at the same moment
//   The record file receives "installed=<0|1>", then, from a vectored handler that sees the
//   fault first, "code=", "module=", "offset=" (computed without the crash handler's code) and
//   "crash_qpc=" (the performance counter at the fault).
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/win/scoped_handle.h"
#include "crash/crash_handler.h"

namespace {

std::wstring g_record_path;
std::atomic<bool> g_armed{false};

void AppendRecord(const std::string& line) {
  const base::win::ScopedFileHandle file(::CreateFileW(g_record_path.c_str(), FILE_APPEND_DATA,
                                                       FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string Hex(std::uint64_t value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "0x%08llx", static_cast<unsigned long long>(value));
  return text.data();
}

LONG CALLBACK RecordFault(EXCEPTION_POINTERS* pointers) {
  if (!g_armed.exchange(false)) return EXCEPTION_CONTINUE_SEARCH;
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  AppendRecord("code=" + Hex(record.ExceptionCode));
  HMODULE module = nullptr;
  if (::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const wchar_t*>(record.ExceptionAddress), &module)) {
    std::array<char, MAX_PATH> path{};
    ::GetModuleFileNameA(module, path.data(), MAX_PATH);
    const std::string text = path.data();
    AppendRecord("module=" + text.substr(text.find_last_of('\\') + 1));
    AppendRecord("offset=" + Hex(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress) -
                                 reinterpret_cast<std::uintptr_t>(module)));
  }
  AppendRecord("crash_qpc=" + std::to_string(now.QuadPart));
  return EXCEPTION_CONTINUE_SEARCH;
}

// Read through a volatile pointer, so that the compiler cannot see the null and turn the write
// into a trap instruction of its own.
int* volatile g_null = nullptr;

void WriteThroughNull() { *g_null = 42; }

DWORD WINAPI FaultWhenReleased(void* start) {
  ::WaitForSingleObject(static_cast<HANDLE>(start), INFINITE);
  WriteThroughNull();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring kind;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg.rfind(L"--crash=", 0) == 0) kind = arg.substr(8);
    if (arg.rfind(L"--record=", 0) == 0) g_record_path = arg.substr(9);
  }
  if (kind.empty() || g_record_path.empty()) return 2;

  // What the program's entry does first.
  const bool installed = InstallCrashHandler();
  AppendRecord(std::string("installed=") + (installed ? "1" : "0"));
  ::AddVectoredExceptionHandler(1, RecordFault);

  g_armed = true;
  if (kind == L"access-violation") {
    WriteThroughNull();
  } else if (kind == L"breakpoint") {
    ::DebugBreak();
  } else if (kind == L"two-threads") {
    const base::win::ScopedHandle start(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const base::win::ScopedHandle first(
        ::CreateThread(nullptr, 0, FaultWhenReleased, start.Get(), 0, nullptr));
    const base::win::ScopedHandle second(
        ::CreateThread(nullptr, 0, FaultWhenReleased, start.Get(), 0, nullptr));
    ::Sleep(100);
    ::SetEvent(start.Get());
    ::Sleep(INFINITE);
  }
  return 3;  // not reached when the crash is reported
}
