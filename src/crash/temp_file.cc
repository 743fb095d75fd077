#include "crash/temp_file.h"

namespace crash {

base::win::ScopedFileHandle TempFile::Create() noexcept {
  return CreateWith(GENERIC_WRITE, FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL);
}

base::win::ScopedFileHandle TempFile::CreateForDump() noexcept {
  return CreateWith(GENERIC_READ | GENERIC_WRITE, 0,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
}

base::win::ScopedFileHandle TempFile::CreateWith(DWORD access, DWORD share, DWORD flags) noexcept {
  Delete();
  // GetTempFileNameW wants room for the name it appends: the directory takes at most 259.
  std::array<wchar_t, MAX_PATH> directory{};
  const DWORD length = ::GetTempPathW(MAX_PATH - 1, directory.data());
  if (length == 0 || length >= MAX_PATH - 1) return base::win::ScopedFileHandle();
  // With a number of its own, GetTempFileNameW only formats the name; CREATE_NEW makes the
  // claim, so that two crashing processes in one tick, or a stranger's file of the same name,
  // never share a file.
  const DWORD start = ::GetTickCount();
  for (DWORD attempt = 0; attempt <= 0xFFFF; ++attempt) {
    const UINT unique = (start + attempt) & 0xFFFF;
    if (unique == 0) continue;  // 0 asks GetTempFileNameW to pick and create a name itself
    std::array<wchar_t, MAX_PATH> name{};
    if (::GetTempFileNameW(directory.data(), L"vl", unique, name.data()) == 0) break;
    base::win::ScopedFileHandle file(
        ::CreateFileW(name.data(), access, share, nullptr, CREATE_NEW, flags, nullptr));
    if (file) {
      path_ = name;
      return file;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return base::win::ScopedFileHandle();
}

void TempFile::Delete() noexcept {
  if (empty()) return;
  ::DeleteFileW(path_.data());
  path_.fill(L'\0');
}

}  // namespace crash
