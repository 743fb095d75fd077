// A small block of machine code written at run time (a window's procedure thunk), owned by its
// object. The memory is never writable and executable at once: it is written while read-write,
// then made execute-read.
#ifndef TESSEL_EMBEDDING_WIN_EXECUTABLE_CODE_H_
#define TESSEL_EMBEDDING_WIN_EXECUTABLE_CODE_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

class ExecutableCode {
 public:
  ExecutableCode() noexcept = default;
  ExecutableCode(ExecutableCode&& other) noexcept
      : memory_(std::exchange(other.memory_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  ExecutableCode& operator=(ExecutableCode&& other) noexcept;
  ~ExecutableCode() { Reset(); }

  // Two steps, because position-dependent code needs its final address before it is written:
  // Reserve read-write memory for size bytes, then Write the bytes made for address().
  [[nodiscard]] bool Reserve(std::size_t size) noexcept;
  // Copies the bytes in (at most the reserved size), makes the memory execute-read and flushes the
  // instruction cache. On failure the memory is released.
  [[nodiscard]] bool Write(std::span<const std::uint8_t> bytes) noexcept;

  [[nodiscard]] std::uintptr_t address() const noexcept {
    return reinterpret_cast<std::uintptr_t>(memory_);
  }
  explicit operator bool() const noexcept { return memory_ != nullptr; }

  void Reset() noexcept;

 private:
  void* memory_ = nullptr;
  std::size_t size_ = 0;
};

#endif  // TESSEL_EMBEDDING_WIN_EXECUTABLE_CODE_H_
