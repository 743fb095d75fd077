// Builds a multipart/form-data body inside a fixed buffer, leaving out any part that does not fit
// and always keeping room for the closing line.
#ifndef TESSEL_CRASH_MULTIPART_BODY_H_
#define TESSEL_CRASH_MULTIPART_BODY_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::string_view kMultipartBoundary = "---------------------------7d9114302a0cb6";
inline constexpr std::string_view kMultipartClosingLine =
    "-----------------------------7d9114302a0cb6--\r\n";
static_assert(kMultipartClosingLine.size() == 47);

// A text part is formatted into a buffer of this many bytes (with its terminator).
inline constexpr std::size_t kMultipartTextPartBufferSize = 2083;

// "multipart/form-data; boundary=" and the boundary.
[[nodiscard]] std::string MultipartContentType();

// Supplies a file part's bytes; the body asks once, for exactly the size it was given.
class MultipartFileReader {
 public:
  [[nodiscard]] virtual bool Read(std::span<char> out) noexcept = 0;

 protected:
  ~MultipartFileReader() = default;
};

class MultipartBody {
 public:
  // Borrows `buffer`. Parts go into all of it but the last kMultipartClosingLine.size() bytes.
  explicit MultipartBody(std::span<char> buffer) noexcept;
  MultipartBody(const MultipartBody&) = delete;
  MultipartBody& operator=(const MultipartBody&) = delete;

  // Appends "--boundary / Content-Disposition: form-data; name=... / value". Returns false, and
  // writes nothing, when the formatted part exceeds its buffer or is not shorter than the space
  // left.
  bool AppendTextPart(std::string_view name, std::string_view value) noexcept;

  // Appends a part with the header naming `file_name`, the file's `size` bytes from `reader` and
  // "\r\n". Returns false, and writes nothing, when it does not fit (header + size + 2 must be
  // shorter than the space left) or the reader fails.
  bool AppendFilePart(std::string_view name, std::string_view file_name, std::uint64_t size,
                      MultipartFileReader& reader) noexcept;

  // Writes the closing line after the parts and returns the body's length (0 when the buffer
  // cannot even hold the closing line). Parts appended afterwards are refused.
  [[nodiscard]] std::size_t Finish() noexcept;

  // Bytes taken by the parts so far.
  [[nodiscard]] std::size_t parts_size() const noexcept { return used_; }

 private:
  [[nodiscard]] std::size_t SpaceLeft() const noexcept { return limit_ - used_; }

  std::span<char> buffer_;
  std::size_t limit_ = 0;
  std::size_t used_ = 0;
  bool finished_ = false;
};

#endif  // TESSEL_CRASH_MULTIPART_BODY_H_
