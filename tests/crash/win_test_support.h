// Windows helpers of the crash tests: registry values that are put back, a private temp
// directory, a fabricated exception.
#ifndef TESSEL_TESTS_CRASH_WIN_TEST_SUPPORT_H_
#define TESSEL_TESTS_CRASH_WIN_TEST_SUPPORT_H_

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace crash_test {

// One value under HKEY_CURRENT_USER\`subkey`; its original state comes back at destruction.
class ScopedRegistryValue {
 public:
  ScopedRegistryValue(std::wstring subkey, std::wstring name);
  ScopedRegistryValue(const ScopedRegistryValue&) = delete;
  ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;
  ~ScopedRegistryValue();

  bool SetDword(DWORD value);
  bool SetString(const std::wstring& value);
  bool SetRaw(DWORD type, const void* data, DWORD size);
  bool Delete();

 private:
  std::wstring subkey_;
  std::wstring name_;
  bool existed_ = false;
  DWORD type_ = 0;
  std::vector<BYTE> data_;
};

// A fresh directory that TMP and TEMP point to while the object lives; removed (with what is
// left in it) at destruction.
class ScopedTempDirectory {
 public:
  ScopedTempDirectory();
  ScopedTempDirectory(const ScopedTempDirectory&) = delete;
  ScopedTempDirectory& operator=(const ScopedTempDirectory&) = delete;
  ~ScopedTempDirectory();

  [[nodiscard]] const std::wstring& path() const { return path_; }
  // Names of the files in the directory.
  [[nodiscard]] std::vector<std::wstring> Files() const;

 private:
  std::wstring path_;
  std::optional<std::wstring> old_tmp_;
  std::optional<std::wstring> old_temp_;
};

// Exception pointers for an exception `code` at `address`, with the calling thread's context.
struct FakeException {
  FakeException(DWORD code, const void* address);
  EXCEPTION_RECORD record{};
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{};
};

// Contents of a file ("" when it cannot be read).
[[nodiscard]] std::string ReadWholeFile(const std::wstring& path);

// UTF-16 to UTF-8 for messages and comparisons with the log.
[[nodiscard]] std::string Narrow(std::wstring_view text);

// The directory of this program, with a trailing backslash.
[[nodiscard]] std::wstring ProgramDirectory();

// The test server's port and request log (Windows path), from the environment.
[[nodiscard]] std::wstring HttpPort();
[[nodiscard]] std::string HttpLogPath();

}  // namespace crash_test

#endif  // TESSEL_TESTS_CRASH_WIN_TEST_SUPPORT_H_
