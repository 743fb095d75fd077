/*
 * Loads dbghelp.dll through LoadSystemLibrary, looks up MiniDumpWriteDump at run time, then
 * creates a new temporary file through the TempFile and writes a MiniDumpNormal dump of the
 * current process into it. The module handle is released when the function returns, after the
 * write has finished.
 */
#include "crash/crash_dump.h"

#include <dbghelp.h>

#include "base/win/scoped_handle.h"
#include "base/win/system_library.h"

namespace {

using MiniDumpWriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                                PMINIDUMP_EXCEPTION_INFORMATION,
                                                PMINIDUMP_USER_STREAM_INFORMATION,
                                                PMINIDUMP_CALLBACK_INFORMATION);

}  // namespace

bool WriteCrashDump(EXCEPTION_POINTERS* pointers, crash::TempFile& dump_file,
                    base::win::ScopedFileHandle& dump) noexcept {
  const base::win::ScopedModule dbghelp = base::win::LoadSystemLibrary(L"dbghelp.dll");
  if (!dbghelp) return false;
  const FARPROC proc = ::GetProcAddress(dbghelp.Get(), "MiniDumpWriteDump");
  if (proc == nullptr) return false;
  // Through the generic function type, which GCC accepts as a cast between function types.
  const auto write_dump =
      reinterpret_cast<MiniDumpWriteDumpFunction>(reinterpret_cast<void (*)()>(proc));

  // The file is created only after both lookups succeed.
  dump = dump_file.CreateForDump();
  if (!dump) return false;
  MINIDUMP_EXCEPTION_INFORMATION exception{};
  exception.ThreadId = ::GetCurrentThreadId();
  exception.ExceptionPointers = pointers;
  exception.ClientPointers = FALSE;
  // Without exception pointers no exception information is passed. ClientPointers FALSE tells
  // dbghelp that the pointers belong to this process.
  return write_dump(::GetCurrentProcess(), ::GetCurrentProcessId(), dump.Get(), MiniDumpNormal,
                    pointers != nullptr ? &exception : nullptr, nullptr, nullptr) != FALSE;
}
