// The operating-system services the interception engine stands on: code memory, page protection,
// the instruction cache and the threads enlisted in a transaction. The Windows layer implements
// them with VirtualAlloc, VirtualProtect, FlushInstructionCache and the thread suspend/context
// calls; the native build (tests, the 32-bit run under qemu) with mmap, mprotect and pthreads.
#ifndef TESSEL_HOOK_PLATFORM_H_
#define TESSEL_HOOK_PLATFORM_H_

#include <cstddef>
#include <cstdint>

namespace hook {

// How far from a function its trampoline memory may lie (x86-64), keeping every rel32 between the
// two in range with room for the block itself.
inline constexpr std::uint64_t kNearRange = 0x7FF00000;

class Platform {
 public:
  virtual ~Platform() = default;

  // Whether [address, address + size) is committed, readable memory.
  [[nodiscard]] virtual bool IsReadable(std::uintptr_t address, std::size_t size) noexcept = 0;

  // Commits `size` bytes, readable, writable and executable. With `hint` set (x86-64), the whole
  // block lies within kNearRange of it. Returns 0 when there is no such memory.
  [[nodiscard]] virtual std::uintptr_t AllocateCode(std::uintptr_t hint,
                                                    std::size_t size) noexcept = 0;
  virtual void FreeCode(std::uintptr_t address, std::size_t size) noexcept = 0;

  // Makes the pages of [address, address + size) writable and executable; `previous` receives
  // their protection for RestoreProtection.
  [[nodiscard]] virtual bool MakeWritable(std::uintptr_t address, std::size_t size,
                                          std::uint32_t& previous) noexcept = 0;
  [[nodiscard]] virtual bool RestoreProtection(std::uintptr_t address, std::size_t size,
                                               std::uint32_t previous) noexcept = 0;
  // Makes code memory of this library executable and read-only (no page both writable and
  // executable once its code is written).
  [[nodiscard]] virtual bool SealCode(std::uintptr_t address, std::size_t size) noexcept = 0;
  virtual void FlushInstructionCache(std::uintptr_t address, std::size_t size) noexcept = 0;

  // Threads, named by the caller's handle (a Windows HANDLE).
  [[nodiscard]] virtual bool IsCurrentThread(void* thread) noexcept = 0;
  [[nodiscard]] virtual bool SuspendThread(void* thread) noexcept = 0;
  virtual void ResumeThread(void* thread) noexcept = 0;
  // Instruction pointer of a suspended thread.
  [[nodiscard]] virtual bool GetInstructionPointer(void* thread, std::uintptr_t& ip) noexcept = 0;
  [[nodiscard]] virtual bool SetInstructionPointer(void* thread, std::uintptr_t ip) noexcept = 0;
};

}  // namespace hook

#endif  // TESSEL_HOOK_PLATFORM_H_
