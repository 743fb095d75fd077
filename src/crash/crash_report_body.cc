#include "crash/crash_report_body.h"

std::size_t FillCrashReportBody(std::span<char> buffer,
                                const std::array<std::string_view, kCrashReportFieldCount>& texts,
                                const CrashReportAttachment& dump) noexcept {
  MultipartBody body(buffer);
  for (std::size_t i = 0; i < kCrashReportFieldCount; ++i) {
    // A part that does not fit is left out; the next, shorter one may still fit.
    (void)body.AppendTextPart(kCrashReportFieldNames[i], texts[i]);
  }
  if (dump.reader != nullptr) {
    (void)body.AppendFilePart(kCrashDumpFieldName, dump.file_name, dump.size, *dump.reader);
  }
  return body.Finish();
}
