// The one buffer a cache walk reuses for every INTERNET_CACHE_ENTRY_INFOW record. It starts at
// 40,960 announced bytes and grows when WinINet asks for more, so that one large record (long
// response headers, say) does not end the walk.
#ifndef TESSEL_INTERCEPTION_CACHE_ENTRY_BUFFER_H_
#define TESSEL_INTERCEPTION_CACHE_ENTRY_BUFFER_H_

#include <windows.h>
#include <wininet.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace interception {

class CacheEntryBuffer {
 public:
  static constexpr DWORD kInitialSize = 40960;

  CacheEntryBuffer() = default;
  CacheEntryBuffer(const CacheEntryBuffer&) = delete;
  CacheEntryBuffer& operator=(const CacheEntryBuffer&) = delete;

  // Allocates the initial buffer. False when memory is short.
  [[nodiscard]] bool Allocate() noexcept { return Resize(kInitialSize); }

  // Zeroes the buffer and sets the record's size field to the announced size; returns the record
  // for the next WinINet call, which also takes *size (set here to the announced size).
  [[nodiscard]] INTERNET_CACHE_ENTRY_INFOW* Prepare(DWORD* size) noexcept;

  // Makes room for a record of `needed` bytes, as WinINet asked through its size argument. False
  // when the request does not grow the buffer (WinINet would fail the same way again) or memory
  // is short; the old buffer then stays.
  [[nodiscard]] bool GrowTo(DWORD needed) noexcept;

  [[nodiscard]] const INTERNET_CACHE_ENTRY_INFOW& entry() const noexcept {
    return *reinterpret_cast<const INTERNET_CACHE_ENTRY_INFOW*>(storage_.get());
  }
  [[nodiscard]] DWORD announced_size() const noexcept { return announced_size_; }

 private:
  [[nodiscard]] bool Resize(DWORD announced_size) noexcept;

  // Twice the announced size is allocated: a margin against a runtime that writes past what it
  // was told. 8-byte units keep the record's pointers and 64-bit fields aligned.
  std::unique_ptr<std::uint64_t[]> storage_;
  std::size_t allocated_bytes_ = 0;
  DWORD announced_size_ = 0;
};

}  // namespace interception

#endif  // TESSEL_INTERCEPTION_CACHE_ENTRY_BUFFER_H_
