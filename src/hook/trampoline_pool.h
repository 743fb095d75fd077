// Trampoline slots in blocks of code memory of the library's own, each block near the functions
// whose trampolines it holds. Slots of live or detached interceptions are never reused: a thread
// may still be on its way through one.
#ifndef TESSEL_HOOK_TRAMPOLINE_POOL_H_
#define TESSEL_HOOK_TRAMPOLINE_POOL_H_

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "hook/code_layout.h"
#include "hook/instruction.h"
#include "hook/platform.h"

namespace hook {

class TrampolinePool {
 public:
  static constexpr std::size_t kBlockSize = 0x10000;  // the Windows allocation granularity
  static constexpr std::size_t kSlotsPerBlock = kBlockSize / kSlotSize;

  TrampolinePool(Platform& platform, CpuMode mode) noexcept : platform_(platform), mode_(mode) {}
  TrampolinePool(const TrampolinePool&) = delete;
  TrampolinePool& operator=(const TrampolinePool&) = delete;
  ~TrampolinePool();

  // A free slot from which a rel32 reaches `function` and back; 0 when there is none.
  [[nodiscard]] std::uintptr_t Reserve(std::uintptr_t function) noexcept;
  // Gives back a slot that was never reachable (a refused or aborted attach).
  void Release(std::uintptr_t slot) noexcept;
  // Writes a slot's code; the block is writable only while it is written.
  [[nodiscard]] bool Write(std::uintptr_t slot, std::span<const std::uint8_t> code) noexcept;

 private:
  struct Block {
    std::uintptr_t base = 0;
    std::bitset<kSlotsPerBlock> used;
  };
  [[nodiscard]] bool InReach(std::uintptr_t slot, std::uintptr_t function) const noexcept;
  [[nodiscard]] Block* FindBlock(std::uintptr_t slot) noexcept;

  Platform& platform_;
  CpuMode mode_;
  std::vector<Block> blocks_;
};

}  // namespace hook

#endif  // TESSEL_HOOK_TRAMPOLINE_POOL_H_
