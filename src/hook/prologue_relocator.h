// Moves the first instructions of a function into a trampoline, so that the function's first five
// bytes can be overwritten by a jump while the trampoline still behaves as the unpatched function.
#ifndef TESSEL_HOOK_PROLOGUE_RELOCATOR_H_
#define TESSEL_HOOK_PROLOGUE_RELOCATOR_H_

#include <array>
#include <cstdint>
#include <span>

#include "hook/code_layout.h"
#include "hook/error.h"
#include "hook/instruction.h"

namespace hook {

struct RelocatedPrologue {
  // Bytes of the function the patch overwrites: whole instructions, or up to five bytes when the
  // function ends earlier and padding follows it.
  std::uint8_t patch_length = 0;
  // Bytes of whole instructions moved into the trampoline (at most patch_length).
  std::uint8_t moved_length = 0;
  // The trampoline's code: the moved instructions, rewritten where they were relative, then the
  // jump back to the rest of the function (left out when the moved code never falls through).
  std::array<std::uint8_t, kTrampolineCodeCapacity> code{};
  std::uint8_t code_length = 0;

  // Where each moved instruction starts, in the function and in the trampoline; a thread
  // stopped at one of them is carried across with the patch. The last entry is the end of the
  // moved code (function offset moved_length, trampoline offset of the jump back).
  struct Boundary {
    std::uint8_t function_offset;
    std::uint8_t trampoline_offset;
  };
  std::array<Boundary, kJumpRel32Length + 1> boundaries{};
  std::uint8_t boundary_count = 0;
};

// Relocates the prologue of the function at `function` (its bytes from there on are `code`)
// into a trampoline at address `trampoline`. Refuses what would not behave the same there.
[[nodiscard]] Error RelocatePrologue(std::span<const std::uint8_t> code, std::uint64_t function,
                                     std::uint64_t trampoline, CpuMode mode,
                                     RelocatedPrologue& out) noexcept;

}  // namespace hook

#endif  // TESSEL_HOOK_PROLOGUE_RELOCATOR_H_
