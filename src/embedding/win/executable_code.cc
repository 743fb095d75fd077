/*
 * Manages one VirtualAlloc block for generated code: Reserve commits it read-write, Write copies
 * the bytes and switches it to execute-read, and Reset or the destructor frees it. Moving
 * transfers the block and leaves the source empty.
 */
#include "embedding/win/executable_code.h"

#include <cstring>

ExecutableCode& ExecutableCode::operator=(ExecutableCode&& other) noexcept {
  if (this != &other) {
    Reset();
    memory_ = std::exchange(other.memory_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

bool ExecutableCode::Reserve(std::size_t size) noexcept {
  Reset();
  memory_ = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory_ == nullptr) return false;
  size_ = size;
  return true;
}

bool ExecutableCode::Write(std::span<const std::uint8_t> bytes) noexcept {
  if (memory_ == nullptr || bytes.size() > size_) return false;
  std::memcpy(memory_, bytes.data(), bytes.size());
  DWORD previous = 0;
  // Protects the whole reserved size, while only the bytes written are flushed.
  if (!::VirtualProtect(memory_, size_, PAGE_EXECUTE_READ, &previous)) {
    Reset();
    return false;
  }
  ::FlushInstructionCache(::GetCurrentProcess(), memory_, bytes.size());
  return true;
}

void ExecutableCode::Reset() noexcept {
  if (memory_ != nullptr) ::VirtualFree(std::exchange(memory_, nullptr), 0, MEM_RELEASE);
  size_ = 0;
}
