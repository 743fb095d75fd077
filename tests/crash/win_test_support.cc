/*
 * Windows helpers the crash tests rely on. ScopedRegistryValue reads a value under
 * HKEY_CURRENT_USER at construction and, at destruction, writes the same type and bytes back, or
 * deletes the value if it did not exist. ScopedTempDirectory makes a new directory, points TMP and
 * TEMP at it and undoes both at destruction. The remaining functions read files, convert text and
 * take the test server's port and Unix log path from the environment, with the path passing
 * through Narrow and WinePathOfUnixPath.
 */
#include "tests/crash/win_test_support.h"

#include <shlwapi.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/win/scoped_find_file.h"
#include "base/win/text_conversion.h"
#include "tests/crash/request_log.h"

namespace crash_test {
namespace {

std::optional<std::wstring> GetEnv(const wchar_t* name) {
  std::array<wchar_t, 32768> value{};
  // A missing variable and an empty one both return 0, so both read as unset; a return of at least
  // the buffer size means the value did not fit.
  const DWORD length = ::GetEnvironmentVariableW(name, value.data(), value.size());
  if (length == 0 || length >= value.size()) return std::nullopt;
  return std::wstring(value.data(), length);
}

// A null value removes the variable, so one that was unset before is unset again.
void RestoreEnv(const wchar_t* name, const std::optional<std::wstring>& value) {
  ::SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

}  // namespace

ScopedRegistryValue::ScopedRegistryValue(std::wstring subkey, std::wstring name)
    : subkey_(std::move(subkey)), name_(std::move(name)) {
  // The first call, without a buffer, only gets type and size; existed_ stays false when the value
  // is absent.
  DWORD size = 0;
  if (::SHGetValueW(HKEY_CURRENT_USER, subkey_.c_str(), name_.c_str(), &type_, nullptr, &size) ==
      ERROR_SUCCESS) {
    data_.resize(size);
    existed_ = ::SHGetValueW(HKEY_CURRENT_USER, subkey_.c_str(), name_.c_str(), &type_,
                             data_.data(), &size) == ERROR_SUCCESS;
  }
}

ScopedRegistryValue::~ScopedRegistryValue() {
  if (existed_) {
    (void)SetRaw(type_, data_.data(), static_cast<DWORD>(data_.size()));
  } else {
    (void)Delete();
  }
}

bool ScopedRegistryValue::SetDword(DWORD value) { return SetRaw(REG_DWORD, &value, sizeof(value)); }

bool ScopedRegistryValue::SetString(const std::wstring& value) {
  // The size counts the terminating null: L"ab" takes 6 bytes.
  return SetRaw(REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool ScopedRegistryValue::SetRaw(DWORD type, const void* data, DWORD size) {
  return ::SHSetValueW(HKEY_CURRENT_USER, subkey_.c_str(), name_.c_str(), type, data, size) ==
         ERROR_SUCCESS;
}

bool ScopedRegistryValue::Delete() {
  const LSTATUS status = ::SHDeleteValueW(HKEY_CURRENT_USER, subkey_.c_str(), name_.c_str());
  // A value that is already absent counts as deleted.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

ScopedTempDirectory::ScopedTempDirectory() : old_tmp_(GetEnv(L"TMP")), old_temp_(GetEnv(L"TEMP")) {
  std::array<wchar_t, MAX_PATH> base{};
  ::GetTempPathW(MAX_PATH, base.data());
  // Names count up from the tick count until one can be created, so an existing directory of that
  // name is skipped.
  for (DWORD n = ::GetTickCount();; ++n) {
    path_ = std::wstring(base.data()) + L"tessel-crash-test-" + std::to_wstring(n);
    if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
  }
  ::SetEnvironmentVariableW(L"TMP", path_.c_str());
  ::SetEnvironmentVariableW(L"TEMP", path_.c_str());
}

ScopedTempDirectory::~ScopedTempDirectory() {
  // Only files directly inside the directory are deleted before it is removed.
  RestoreEnv(L"TMP", old_tmp_);
  RestoreEnv(L"TEMP", old_temp_);
  for (const std::wstring& name : Files()) ::DeleteFileW((path_ + L"\\" + name).c_str());
  ::RemoveDirectoryW(path_.c_str());
}

std::vector<std::wstring> ScopedTempDirectory::Files() const {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data{};
  const base::win::ScopedFindFile find(::FindFirstFileW((path_ + L"\\*").c_str(), &data));
  if (!find) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(find.Get(), &data));
  return names;
}

FakeException::FakeException(DWORD code, const void* address) {
  ::RtlCaptureContext(&context);
  record.ExceptionCode = code;
  record.ExceptionAddress = const_cast<void*>(address);
  pointers.ExceptionRecord = &record;
  pointers.ContextRecord = &context;
}

std::string ReadWholeFile(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string Narrow(std::wstring_view text) {
  return base::win::WideToUtf8(text, base::win::BadText::kReplace).value_or(std::string());
}

std::wstring ProgramDirectory() {
  std::array<wchar_t, MAX_PATH> path{};
  ::GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
  std::wstring directory(path.data());
  // Keeps everything up to and including the last backslash; with none, npos + 1 wraps to 0 and
  // the result is empty.
  return directory.substr(0, directory.find_last_of(L'\\') + 1);
}

std::wstring HttpPort() { return GetEnv(L"TESSEL_HTTP_PORT").value_or(L""); }

std::string HttpLogPath() {
  const std::optional<std::wstring> log = GetEnv(L"TESSEL_HTTP_LOG");
  return log ? WinePathOfUnixPath(Narrow(*log)) : std::string();
}

}  // namespace crash_test
