// The process's unhandled-exception handler: a minidump and a short report go to the collection
// endpoint, then the process ends with exit code 0. Installed first thing at start-up.
#ifndef TESSEL_CRASH_CRASH_HANDLER_H_
#define TESSEL_CRASH_CRASH_HANDLER_H_

#include <windows.h>

#include "crash/report_transfer.h"

// Unless the user switched crash reports off ("noexperience" = 1, see crash_settings.h), reads the
// collection server setting, initialises the crash lock and makes OnUnhandledException the
// process's unhandled-exception filter. Returns whether the filter was installed; with reports
// switched off Windows' default handling stays in place.
bool InstallCrashHandler() noexcept;

// The filter. Never returns: after the report it terminates the process with exit code 0. A
// second thread that crashes meanwhile waits for the first; a crash inside the handler itself
// deletes the report's temporary files and terminates at once.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers);

namespace crash {

// The handler's work without the lock and the termination: writes the dump, collects the report
// fields, uploads the report to `url`, deletes the temporary files. Returns how the upload ended.
TransferOutcome ReportCrash(EXCEPTION_POINTERS* pointers, const wchar_t* url) noexcept;

}  // namespace crash

#endif  // TESSEL_CRASH_CRASH_HANDLER_H_
