// Lays out the crash report's body: the ten text fields in report order, the minidump as a file
// part, the closing line.
#ifndef TESSEL_CRASH_CRASH_REPORT_BODY_H_
#define TESSEL_CRASH_CRASH_REPORT_BODY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "crash/crash_report_fields.h"
#include "crash/multipart_body.h"

// Size of the body buffer: 1 MiB, of which the last 47 bytes are kept for the closing line.
inline constexpr std::size_t kCrashReportBufferSize = 1048576;
static_assert(kCrashReportBufferSize - kMultipartClosingLine.size() == 0xFFFD1);

inline constexpr std::string_view kCrashDumpFieldName = "dump_file";

// A file to attach: the name the part announces, its size and where its bytes come from.
struct CrashReportAttachment {
  std::string_view file_name;
  std::uint64_t size = 0;
  MultipartFileReader* reader = nullptr;
};

// Fills `buffer` with the report and returns the body's length. `texts` are the field values,
// already in the 8-bit code page the report uses, indexed by CrashReportField. A missing dump
// (null reader) or parts that do not fit are left out; the closing line always ends the body.
[[nodiscard]] std::size_t FillCrashReportBody(
    std::span<char> buffer, const std::array<std::string_view, kCrashReportFieldCount>& texts,
    const CrashReportAttachment& dump) noexcept;

#endif  // TESSEL_CRASH_CRASH_REPORT_BODY_H_
