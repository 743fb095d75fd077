/*
 * Reads a file's version resource in two calls, first its size and then its data into a heap
 * vector, and formats the file version of the fixed record.
 */
#include "crash/file_version.h"

#include <windows.h>

#include <vector>

#include "crash/crash_report_format.h"

namespace crash {

std::u16string ReadFileVersion(const wchar_t* path) {
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path, &handle);
  // A size of zero means no resource or an error. A record over kMaxVersionRecordSize is treated
  // the same way, which keeps the allocation bounded.
  if (size == 0 || size > kMaxVersionRecordSize) return {};
  std::vector<char> record(size);
  if (!::GetFileVersionInfoW(path, 0, size, record.data())) return {};
  void* fixed = nullptr;
  UINT fixed_size = 0;
  // "\\" asks for the root VS_FIXEDFILEINFO; a null or short result counts as no version.
  if (!::VerQueryValueW(record.data(), L"\\", &fixed, &fixed_size) || fixed == nullptr ||
      fixed_size < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  return FormatFileVersion(info->dwFileVersionMS, info->dwFileVersionLS);
}

}  // namespace crash
