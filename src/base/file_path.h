// base::FilePath: a file-system path as UTF-16 text. On the wire it is a wide string.
#ifndef TESSEL_BASE_FILE_PATH_H_
#define TESSEL_BASE_FILE_PATH_H_

#include <string>
#include <string_view>

namespace base {

class FilePath {
 public:
  FilePath() = default;
  explicit FilePath(std::u16string_view path) : path_(path) {}

  [[nodiscard]] const std::u16string& value() const noexcept { return path_; }
  [[nodiscard]] bool empty() const noexcept { return path_.empty(); }

  friend bool operator==(const FilePath&, const FilePath&) = default;

 private:
  std::u16string path_;
};

}  // namespace base

#endif  // TESSEL_BASE_FILE_PATH_H_
