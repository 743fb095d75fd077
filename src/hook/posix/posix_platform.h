// The interception engine's platform on Linux, for the native builds: the engine's tests run
// there natively and, compiled for i386, under qemu. Enlisted threads are suspended by a signal
// (SIGUSR2) whose handler waits until they are resumed.
#ifndef TESSEL_HOOK_POSIX_POSIX_PLATFORM_H_
#define TESSEL_HOOK_POSIX_POSIX_PLATFORM_H_

#include "hook/platform.h"

namespace hook {

class PosixPlatform final : public Platform {
 public:
  [[nodiscard]] bool IsReadable(std::uintptr_t address, std::size_t size) noexcept override;
  [[nodiscard]] std::uintptr_t AllocateCode(std::uintptr_t hint,
                                            std::size_t size) noexcept override;
  void FreeCode(std::uintptr_t address, std::size_t size) noexcept override;
  [[nodiscard]] bool MakeWritable(std::uintptr_t address, std::size_t size,
                                  std::uint32_t& previous) noexcept override;
  [[nodiscard]] bool RestoreProtection(std::uintptr_t address, std::size_t size,
                                       std::uint32_t previous) noexcept override;
  [[nodiscard]] bool SealCode(std::uintptr_t address, std::size_t size) noexcept override;
  void FlushInstructionCache(std::uintptr_t address, std::size_t size) noexcept override;
  [[nodiscard]] bool IsCurrentThread(void* thread) noexcept override;
  [[nodiscard]] bool SuspendThread(void* thread) noexcept override;
  void ResumeThread(void* thread) noexcept override;
  [[nodiscard]] bool GetInstructionPointer(void* thread, std::uintptr_t& ip) noexcept override;
  [[nodiscard]] bool SetInstructionPointer(void* thread, std::uintptr_t ip) noexcept override;

  // The handle that names the calling thread in UpdateThread; another thread's is its pthread_t.
  [[nodiscard]] static void* CurrentThread() noexcept;
};

}  // namespace hook

#endif  // TESSEL_HOOK_POSIX_POSIX_PLATFORM_H_
