/*
 * Assembles a multipart/form-data body in a borrowed buffer. FixedText first formats each part
 * into a stack buffer, where it is checked against the space left below limit_; only then is it
 * copied in, so a refused part leaves used_ unchanged. Finish writes the closing line into the
 * tail the constructor kept free and refuses later appends.
 */
#include "crash/multipart_body.h"

#include <algorithm>
#include <array>

namespace {

// Concatenates pieces into a fixed buffer; remembers when one did not fit.
class FixedText {
 public:
  explicit FixedText(std::span<char> storage) noexcept : storage_(storage) {}

  FixedText& operator<<(std::string_view piece) noexcept {
    // Once one piece fails, every later piece is dropped too, so a part is never kept with its
    // middle missing. The subtraction cannot wrap because size_ never exceeds the storage size.
    if (overflow_ || piece.size() > storage_.size() - size_) {
      overflow_ = true;
    } else {
      std::copy(piece.begin(), piece.end(), storage_.begin() + size_);
      size_ += piece.size();
    }
    return *this;
  }

  [[nodiscard]] bool overflow() const noexcept { return overflow_; }
  [[nodiscard]] std::string_view view() const noexcept { return {storage_.data(), size_}; }

 private:
  std::span<char> storage_;
  std::size_t size_ = 0;
  bool overflow_ = false;
};

constexpr std::string_view kPartStart = "--";
constexpr std::string_view kDisposition = "\r\nContent-Disposition: form-data; name=\"";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string MultipartContentType() {
  return std::string("multipart/form-data; boundary=").append(kMultipartBoundary);
}

MultipartBody::MultipartBody(std::span<char> buffer) noexcept : buffer_(buffer) {
  // A buffer shorter than the closing line gets a limit of 0, so every append is refused and
  // Finish returns 0.
  limit_ = buffer.size() >= kMultipartClosingLine.size()
               ? buffer.size() - kMultipartClosingLine.size()
               : 0;
}

bool MultipartBody::AppendTextPart(std::string_view name, std::string_view value) noexcept {
  if (finished_) return false;
  // The last byte of the part buffer is its terminator.
  std::array<char, kMultipartTextPartBufferSize - 1> storage;
  FixedText part(storage);
  part << kPartStart << kMultipartBoundary << kDisposition << name << "\"\r\n\r\n"
       << value << kLineEnd;
  // The part must be strictly shorter than the space left, so a part that would fill exactly up to
  // the closing line's tail is refused.
  if (part.overflow() || part.view().size() >= SpaceLeft()) return false;
  std::copy(part.view().begin(), part.view().end(), buffer_.begin() + used_);
  used_ += part.view().size();
  return true;
}

bool MultipartBody::AppendFilePart(std::string_view name, std::string_view file_name,
                                   std::uint64_t size, MultipartFileReader& reader) noexcept {
  if (finished_) return false;
  std::array<char, kMultipartTextPartBufferSize - 1> storage;
  FixedText header(storage);
  header << kPartStart << kMultipartBoundary << kDisposition << name << "\"; filename=\""
         << file_name << "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
  if (header.overflow()) return false;
  const std::size_t space = SpaceLeft();
  const std::size_t header_size = header.view().size();
  // Compared piece by piece so that a huge size cannot wrap the sum.
  if (header_size >= space || size >= space - header_size ||
      size + header_size + kLineEnd.size() >= space) {
    return false;
  }
  // The cast cannot lose bits: size was already checked to be below space, which is a size_t.
  const auto file_size = static_cast<std::size_t>(size);
  const std::span<char> target = buffer_.subspan(used_, header_size + file_size + kLineEnd.size());
  std::copy(header.view().begin(), header.view().end(), target.begin());
  // When the reader fails, used_ does not move, so the copied header lies past the body's end and
  // the next part or closing line overwrites it.
  if (!reader.Read(target.subspan(header_size, file_size))) return false;
  std::copy(kLineEnd.begin(), kLineEnd.end(), target.begin() + header_size + file_size);
  used_ += target.size();
  return true;
}

std::size_t MultipartBody::Finish() noexcept {
  if (buffer_.size() < kMultipartClosingLine.size()) return 0;
  if (!finished_) {
    std::copy(kMultipartClosingLine.begin(), kMultipartClosingLine.end(), buffer_.begin() + used_);
    finished_ = true;
  }
  // A second call writes nothing and returns the same length; for example, parts of 100 bytes give
  // 147.
  return used_ + kMultipartClosingLine.size();
}
