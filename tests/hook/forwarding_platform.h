// A platform that passes every call to another one; tests override single calls to make them
// fail or to watch them.
#ifndef TESSEL_TESTS_HOOK_FORWARDING_PLATFORM_H_
#define TESSEL_TESTS_HOOK_FORWARDING_PLATFORM_H_

#include "hook/platform.h"

namespace hook::testing {

// Test double whose every override hands its arguments unchanged to inner_ and returns inner_'s
// result. A subclass can override one call to fail it or record it while the rest behave as the
// wrapped platform does.
class ForwardingPlatform : public Platform {
 public:
  // Only a reference is kept, so inner must outlive this object.
  explicit ForwardingPlatform(Platform& inner) noexcept : inner_(inner) {}

  bool IsReadable(std::uintptr_t address, std::size_t size) noexcept override {
    return inner_.IsReadable(address, size);
  }
  std::uintptr_t AllocateCode(std::uintptr_t hint, std::size_t size) noexcept override {
    return inner_.AllocateCode(hint, size);
  }
  void FreeCode(std::uintptr_t address, std::size_t size) noexcept override {
    inner_.FreeCode(address, size);
  }
  // previous is written by inner_ alone, and RestoreProtection below forwards the value it is
  // given just as untouched.
  bool MakeWritable(std::uintptr_t address, std::size_t size,
                    std::uint32_t& previous) noexcept override {
    return inner_.MakeWritable(address, size, previous);
  }
  bool RestoreProtection(std::uintptr_t address, std::size_t size,
                         std::uint32_t previous) noexcept override {
    return inner_.RestoreProtection(address, size, previous);
  }
  bool SealCode(std::uintptr_t address, std::size_t size) noexcept override {
    return inner_.SealCode(address, size);
  }
  void FlushInstructionCache(std::uintptr_t address, std::size_t size) noexcept override {
    inner_.FlushInstructionCache(address, size);
  }
  // Thread handles are opaque here and passed through without being inspected.
  bool IsCurrentThread(void* thread) noexcept override { return inner_.IsCurrentThread(thread); }
  bool SuspendThread(void* thread) noexcept override { return inner_.SuspendThread(thread); }
  void ResumeThread(void* thread) noexcept override { inner_.ResumeThread(thread); }
  bool GetInstructionPointer(void* thread, std::uintptr_t& ip) noexcept override {
    return inner_.GetInstructionPointer(thread, ip);
  }
  bool SetInstructionPointer(void* thread, std::uintptr_t ip) noexcept override {
    return inner_.SetInstructionPointer(thread, ip);
  }

 private:
  // Not owned; every call goes to this one platform for the wrapper's whole life.
  Platform& inner_;
};

}  // namespace hook::testing

#endif  // TESSEL_TESTS_HOOK_FORWARDING_PLATFORM_H_
