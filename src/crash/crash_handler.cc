#include "crash/crash_handler.h"

#include <wininet.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>

#include "base/win/wide.h"
#include "crash/crash_dump.h"
#include "crash/crash_info.h"
#include "crash/crash_report_fields.h"
#include "crash/crash_report_format.h"
#include "crash/crash_settings.h"
#include "crash/crash_upload.h"
#include "crash/temp_file.h"

namespace {

// The crash lock: held by the first crashing thread from start to end. Initialised at
// installation and never deleted, so that a crash during static destruction still finds it.
class CrashLock {
 public:
  void Initialize() noexcept { ::InitializeCriticalSectionAndSpinCount(&section_, 2000); }
  void lock() noexcept { ::EnterCriticalSection(&section_); }
  void unlock() noexcept { ::LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_{};
};

// Process-wide, so that a crashed process need not allocate it.
struct HandlerState {
  CrashLock lock;
  std::once_flag installed;
  std::array<wchar_t, INTERNET_MAX_URL_LENGTH + 1> url{};
  std::atomic<DWORD> handling_thread{0};
  CrashReportFields fields;
  crash::TempFile dump_file;
  crash::TempFile response_file;
};

HandlerState& State() noexcept {
  static HandlerState state;
  return state;
}

[[noreturn]] void TerminateSelf() noexcept {
  ::TerminateProcess(::GetCurrentProcess(), 0);
  // TerminateProcess on the own process does not return; should it, never run on.
  for (;;) ::Sleep(INFINITE);
}

}  // namespace

bool InstallCrashHandler() noexcept {
  if (crash::IsCrashReportingSwitchedOff()) return false;
  HandlerState& state = State();
  std::call_once(state.installed, [&state] {
    const std::u16string url = CrashReportUrl(base::win::AsU16(crash::ReadCrashServer()));
    // A URL too long for WinINet stays empty and is refused at upload time.
    if (url.size() < state.url.size()) base::win::AsWide(url).copy(state.url.data(), url.size());
    state.lock.Initialize();
  });
  ::SetUnhandledExceptionFilter(OnUnhandledException);
  return true;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  HandlerState& state = State();
  const DWORD self = ::GetCurrentThreadId();
  if (state.handling_thread == self || crash::IsTransferThread()) {
    // The handler itself crashed; waiting for the lock would never end.
    state.response_file.Delete();
    state.dump_file.Delete();
    TerminateSelf();
  }
  {
    const std::lock_guard guard(state.lock);
    state.handling_thread = self;
    (void)crash::ReportCrash(pointers, state.url.data());
  }
  TerminateSelf();
}

namespace crash {

TransferOutcome ReportCrash(EXCEPTION_POINTERS* pointers, const wchar_t* url) noexcept {
  HandlerState& state = State();
  // Closing the dump's handle deletes it; so does the process's end, however it comes.
  base::win::ScopedFileHandle dump;
  (void)WriteCrashDump(pointers, state.dump_file, dump);
  const EXCEPTION_RECORD no_record{};
  CollectCrashInfo(pointers != nullptr && pointers->ExceptionRecord != nullptr
                       ? *pointers->ExceptionRecord
                       : no_record,
                   state.fields);
  const TransferOutcome outcome =
      UploadCrashReport(state.fields, dump.Get(), state.dump_file.path(), url, state.response_file);
  state.response_file.Delete();
  dump.Reset();  // the dump goes away with its handle
  state.dump_file.Delete();
  return outcome;
}

}  // namespace crash
