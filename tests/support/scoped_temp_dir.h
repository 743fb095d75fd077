// A fresh directory under the temporary folder, deleted with everything in it at the end.
#ifndef TESSEL_TESTS_SUPPORT_SCOPED_TEMP_DIR_H_
#define TESSEL_TESTS_SUPPORT_SCOPED_TEMP_DIR_H_

#include <string>

namespace test_support {

class ScopedTempDir {
 public:
  ScopedTempDir();  // path() is empty when the directory could not be made
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir();

  // Without a trailing backslash.
  [[nodiscard]] const std::wstring& path() const noexcept { return path_; }
  [[nodiscard]] std::wstring Child(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

}  // namespace test_support

#endif  // TESSEL_TESTS_SUPPORT_SCOPED_TEMP_DIR_H_
