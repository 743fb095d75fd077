// Sends a crash report to the collection endpoint.
#ifndef TESSEL_CRASH_CRASH_UPLOAD_H_
#define TESSEL_CRASH_CRASH_UPLOAD_H_

#include "crash/crash_report_fields.h"
#include "crash/report_transfer.h"
#include "crash/temp_file.h"

// Builds the report from `fields` and the minidump open as `dump` and named `dump_path` (either may
// be empty), names the
// response file, posts the report to `url` within the transfer's limit and frees the body. Every
// step is best effort; the caller deletes `response_file` afterwards. Returns how the transfer
// ended (kFailed also when the body's memory could not be had).
crash::TransferOutcome UploadCrashReport(const CrashReportFields& fields, HANDLE dump,
                                         const wchar_t* dump_path, const wchar_t* url,
                                         crash::TempFile& response_file);

#endif  // TESSEL_CRASH_CRASH_UPLOAD_H_
