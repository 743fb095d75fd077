#include "hook/trampoline_pool.h"

#include <cstring>
#include <new>

namespace hook {

TrampolinePool::~TrampolinePool() {
  // Only a pool of a test's own platform ever ends; the process-wide one lives as long as the
  // process, since its trampolines may be in use until the very end.
  for (const Block& block : blocks_) platform_.FreeCode(block.base, kBlockSize);
}

bool TrampolinePool::InReach(std::uintptr_t slot, std::uintptr_t function) const noexcept {
  if (mode_ == CpuMode::kX86) return true;
  const std::uint64_t distance = slot > function ? slot - function : function - slot;
  return distance + kSlotSize < kNearRange;
}

TrampolinePool::Block* TrampolinePool::FindBlock(std::uintptr_t slot) noexcept {
  for (Block& block : blocks_) {
    if (slot >= block.base && slot < block.base + kBlockSize) return &block;
  }
  return nullptr;
}

std::uintptr_t TrampolinePool::Reserve(std::uintptr_t function) noexcept {
  for (Block& block : blocks_) {
    if (block.used.all()) continue;
    for (std::size_t i = 0; i < kSlotsPerBlock; ++i) {
      const std::uintptr_t slot = block.base + i * kSlotSize;
      if (!block.used[i] && InReach(slot, function)) {
        block.used[i] = true;
        return slot;
      }
    }
  }
  try {
    blocks_.reserve(blocks_.size() + 1);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const std::uintptr_t base =
      platform_.AllocateCode(mode_ == CpuMode::kX64 ? function : 0, kBlockSize);
  if (base == 0) return 0;
  if (!InReach(base, function) || !InReach(base + kBlockSize - kSlotSize, function)) {
    platform_.FreeCode(base, kBlockSize);
    return 0;
  }
  // Filled with int3, so that a stray jump into an unused slot stops at once.
  std::uint32_t previous = 0;
  if (!platform_.MakeWritable(base, kBlockSize, previous)) {
    platform_.FreeCode(base, kBlockSize);
    return 0;
  }
  std::memset(reinterpret_cast<void*>(base), 0xCC, kBlockSize);
  if (!platform_.SealCode(base, kBlockSize)) {
    platform_.FreeCode(base, kBlockSize);
    return 0;
  }
  Block& block = blocks_.emplace_back();
  block.base = base;
  block.used[0] = true;
  return base;
}

void TrampolinePool::Release(std::uintptr_t slot) noexcept {
  Block* block = FindBlock(slot);
  if (block == nullptr) return;
  block->used[(slot - block->base) / kSlotSize] = false;
}

bool TrampolinePool::Write(std::uintptr_t slot, std::span<const std::uint8_t> code) noexcept {
  if (code.size() > kSlotSize || FindBlock(slot) == nullptr) return false;
  // The page goes writable while other slots on it may be running, so it stays executable while
  // it is written; it is sealed read-only again right after.
  std::uint32_t previous = 0;
  if (!platform_.MakeWritable(slot, kSlotSize, previous)) return false;
  std::memcpy(reinterpret_cast<void*>(slot), code.data(), code.size());
  const bool sealed = platform_.SealCode(slot, kSlotSize);
  platform_.FlushInstructionCache(slot, kSlotSize);
  return sealed;
}

}  // namespace hook
