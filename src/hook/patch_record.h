// One interception: where the function was patched, with what, and how to undo it.
#ifndef TESSEL_HOOK_PATCH_RECORD_H_
#define TESSEL_HOOK_PATCH_RECORD_H_

#include <array>
#include <cstdint>

#include "hook/code_layout.h"
#include "hook/prologue_relocator.h"

namespace hook {

// The most a patch overwrites: four bytes short of five, plus a longest instruction.
inline constexpr std::size_t kMaxPatchLength = kJumpRel32Length - 1 + 15;

struct PatchRecord {
  std::uintptr_t function = 0;       // the code reached after following import jumps
  std::uintptr_t patch_address = 0;  // first overwritten byte (function - 5 for a hot patch)
  std::uint8_t patch_length = 0;
  std::array<std::uint8_t, kMaxPatchLength> original{};  // the bytes there before the patch
  std::array<std::uint8_t, kMaxPatchLength> patch{};     // the bytes the patch writes
  std::uintptr_t trampoline = 0;     // what the real pointer holds while the function is patched
  std::uintptr_t slot = 0;           // the trampoline slot (0 for a hot patch)
  void* original_pointer = nullptr;  // the real pointer's value before the attach
  void* replacement = nullptr;
  bool hot_patch = false;
  RelocatedPrologue prologue;  // the moved instructions' boundaries

  // Where a thread stopped at `ip` continues once the patch is written: a thread inside the
  // overwritten instructions goes on at the same instruction in the trampoline. A thread at the
  // function's first byte stays: its call then reaches the replacement.
  [[nodiscard]] std::uintptr_t IpAfterPatch(std::uintptr_t ip) const noexcept {
    if (hot_patch || ip <= function || ip >= function + prologue.moved_length) return ip;
    for (std::size_t i = 0; i < prologue.boundary_count; ++i) {
      const auto& b = prologue.boundaries[i];
      if (ip == function + b.function_offset) return slot + b.trampoline_offset;
    }
    return ip;
  }
  // Where a thread stopped at `ip` continues once the original bytes are back: a thread inside
  // the trampoline's moved code returns to the same instruction in the function; one on a hot
  // patch's long jump goes to the function's start.
  [[nodiscard]] std::uintptr_t IpAfterUnpatch(std::uintptr_t ip) const noexcept {
    if (hot_patch) {
      return ip >= patch_address && ip < function ? function : ip;
    }
    if (ip < slot || ip >= slot + prologue.code_length) return ip;
    for (std::size_t i = 0; i < prologue.boundary_count; ++i) {
      const auto& b = prologue.boundaries[i];
      if (ip == slot + b.trampoline_offset) return function + b.function_offset;
    }
    return ip;
  }
};

}  // namespace hook

#endif  // TESSEL_HOOK_PATCH_RECORD_H_
