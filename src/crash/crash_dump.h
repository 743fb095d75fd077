// Writes the minidump of a crash with dbghelp.dll, which is loaded only when it is needed.
#ifndef TESSEL_CRASH_CRASH_DUMP_H_
#define TESSEL_CRASH_CRASH_DUMP_H_

#include <windows.h>

#include "crash/temp_file.h"

// Writes a normal minidump of this process for the exception `pointers` of the calling thread
// into a new temporary file (TempFile::CreateForDump), which `dump_file` then names and `dump`
// holds open: the dump is read back through that handle and goes away when it closes. Returns
// false when dbghelp.dll or its MiniDumpWriteDump is missing (no file is created), or when the
// file or the dump could not be written.
[[nodiscard]] bool WriteCrashDump(EXCEPTION_POINTERS* pointers, crash::TempFile& dump_file,
                                  base::win::ScopedFileHandle& dump) noexcept;

#endif  // TESSEL_CRASH_CRASH_DUMP_H_
