// Collects the short description of a crash that goes with its minidump.
#ifndef TESSEL_CRASH_CRASH_INFO_H_
#define TESSEL_CRASH_CRASH_INFO_H_

#include <windows.h>

#include "crash/crash_report_fields.h"

// Fills every field of `fields` from `record` and the process: product name, the program's file
// version (twice), command line, the module holding the exception address with its version and the
// offset from its base ("unknown", empty and empty when no module holds it), exception code,
// Windows version and Internet Explorer version.
void CollectCrashInfo(const EXCEPTION_RECORD& record, CrashReportFields& fields);

#endif  // TESSEL_CRASH_CRASH_INFO_H_
