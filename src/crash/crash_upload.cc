#include "crash/crash_upload.h"

#include "crash/crash_report.h"

crash::TransferOutcome UploadCrashReport(const CrashReportFields& fields, HANDLE dump,
                                         const wchar_t* dump_path, const wchar_t* url,
                                         crash::TempFile& response_file) {
  const crash::ReportBuffer body = BuildCrashReport(fields, dump, dump_path);
  if (body.storage().empty()) return crash::TransferOutcome::kFailed;
  // Created empty now, so that the name stays ours until the answer is written into it.
  (void)response_file.Create();
  crash::TransferRequest request;
  request.url = url;
  request.response_path = response_file.path();
  request.body = body.body();
  return crash::PostReport(request);
}
