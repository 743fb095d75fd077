/*
 * Builds the multipart body of a crash report in a fixed-size buffer of committed pages.
 * BuildCrashReport converts every field to the thread's ANSI code page and rewinds the dump file.
 * When the dump's size is known, it describes the dump as an attachment whose bytes FileReader
 * streams from the handle. FillCrashReportBody then writes the fields and the dump into
 * ReportBuffer::storage() and returns the length it used. ReportBuffer owns the VirtualAlloc pages
 * and frees them on destruction, on reallocation or when a move replaces them.
 */
#include "crash/crash_report.h"

#include <windows.h>

#include <array>
#include <string>
#include <utility>

#include "base/win/scoped_handle.h"
#include "base/win/text_conversion.h"
#include "base/win/wide.h"
#include "crash/crash_report_body.h"
#include "crash/crash_report_format.h"

namespace crash {
namespace {

// A field in the thread's ANSI code page; characters it lacks become its default character.
std::string ThreadAnsi(std::u16string_view text) {
  return base::win::WideToCodePage(CP_THREAD_ACP, base::win::AsWide(text),
                                   base::win::BadText::kReplace)
      .value_or(std::string());
}

// Reads an open file's bytes from its start for the dump part.
class FileReader final : public MultipartFileReader {
 public:
  explicit FileReader(HANDLE file) noexcept : file_(file) {}

  bool Read(std::span<char> out) noexcept override {
    while (!out.empty()) {
      // Each ReadFile call asks for at most 0x10000 bytes, so a span too large for a DWORD is
      // still read in pieces.
      const DWORD chunk = out.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(out.size());
      DWORD read = 0;
      // A read of zero bytes means the file ended before out was filled, and that is reported as
      // failure.
      if (!::ReadFile(file_, out.data(), chunk, &read, nullptr) || read == 0) return false;
      out = out.subspan(read);
    }
    return true;
  }

 private:
  HANDLE file_;
};

}  // namespace

ReportBuffer::ReportBuffer(ReportBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), length_(std::exchange(other.length_, 0)) {}

ReportBuffer& ReportBuffer::operator=(ReportBuffer&& other) noexcept {
  // Self-assignment is skipped because Free would release the very pages being moved.
  if (this != &other) {
    Free();
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

ReportBuffer::~ReportBuffer() { Free(); }

bool ReportBuffer::Allocate() noexcept {
  Free();
  // Fresh committed pages read as zero.
  data_ = static_cast<char*>(
      ::VirtualAlloc(nullptr, kCrashReportBufferSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  return data_ != nullptr;
}

void ReportBuffer::Free() noexcept {
  if (data_ != nullptr) ::VirtualFree(data_, 0, MEM_RELEASE);
  data_ = nullptr;
  length_ = 0;
}

std::span<char> ReportBuffer::storage() const noexcept {
  return data_ == nullptr ? std::span<char>() : std::span<char>(data_, kCrashReportBufferSize);
}

}  // namespace crash

crash::ReportBuffer BuildCrashReport(const CrashReportFields& fields, HANDLE dump_handle,
                                     const wchar_t* dump_path) noexcept {
  crash::ReportBuffer buffer;
  // When the pages cannot be committed, the buffer comes back empty: storage() is an empty span
  // and the length is 0.
  if (!buffer.Allocate()) return buffer;

  std::array<std::string, kCrashReportFieldCount> ansi;
  std::array<std::string_view, kCrashReportFieldCount> texts;
  for (std::size_t i = 0; i < kCrashReportFieldCount; ++i) {
    ansi[i] = crash::ThreadAnsi(fields.Get(static_cast<CrashReportField>(i)));
    // texts only views the strings in ansi, so ansi must stay alive until FillCrashReportBody
    // below has run.
    texts[i] = ansi[i];
  }

  CrashReportAttachment dump;
  std::string file_name;
  // The dump is attached only with a usable handle, a non-empty path and a successful rewind to
  // offset 0, so FileReader reads the dump from its first byte.
  const bool have_dump = dump_handle != nullptr && dump_handle != INVALID_HANDLE_VALUE &&
                         dump_path != nullptr && dump_path[0] != L'\0' &&
                         ::SetFilePointerEx(dump_handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN);
  LARGE_INTEGER size{};
  crash::FileReader reader(have_dump ? dump_handle : nullptr);
  // When have_dump is false or the size query fails, dump stays default-constructed and the reader
  // is not handed to the body writer.
  if (have_dump && ::GetFileSizeEx(dump_handle, &size)) {
    file_name = crash::ThreadAnsi(FileNamePart(base::win::AsU16(dump_path)));
    dump = {file_name, static_cast<std::uint64_t>(size.QuadPart), &reader};
  }
  buffer.set_length(FillCrashReportBody(buffer.storage(), texts, dump));
  return buffer;
}
