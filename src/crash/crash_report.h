// The crash report's body in its own committed, zeroed 1 MiB of memory.
#ifndef TESSEL_CRASH_CRASH_REPORT_H_
#define TESSEL_CRASH_CRASH_REPORT_H_

#include <cstddef>
#include <span>

#include "crash/crash_report_fields.h"

namespace crash {

// Owns the body buffer (VirtualAlloc'd; released with VirtualFree). The crash path's own owner,
// not one of base/win's: the report is built after a crash, when the process heap may be what
// broke, so its one large buffer comes from fresh pages and never from the heap.
class ReportBuffer {
 public:
  ReportBuffer() noexcept = default;
  ReportBuffer(ReportBuffer&& other) noexcept;
  ReportBuffer& operator=(ReportBuffer&& other) noexcept;
  ReportBuffer(const ReportBuffer&) = delete;
  ReportBuffer& operator=(const ReportBuffer&) = delete;
  ~ReportBuffer();

  // Commits a fresh zeroed buffer of kCrashReportBufferSize bytes; false when memory is short.
  [[nodiscard]] bool Allocate() noexcept;
  void Free() noexcept;

  [[nodiscard]] std::span<char> storage() const noexcept;
  // The body: the first `length` bytes.
  [[nodiscard]] std::span<const char> body() const noexcept { return {data_, length_}; }
  void set_length(std::size_t length) noexcept { length_ = length; }

 private:
  char* data_ = nullptr;
  std::size_t length_ = 0;
};

}  // namespace crash

// Lays the report out in a new buffer: the ten text fields of `fields` in the thread's ANSI code
// page, the minidump read from its start through `dump` and named by the file name of
// `dump_path` (left out when there is no handle, it cannot be read or it does not fit) and the
// closing line. Returns an empty buffer when the memory cannot be had.
[[nodiscard]] crash::ReportBuffer BuildCrashReport(const CrashReportFields& fields, HANDLE dump,
                                                   const wchar_t* dump_path) noexcept;

#endif  // TESSEL_CRASH_CRASH_REPORT_H_
