// The machine code this library writes: jumps, patches and the layout of a trampoline slot.
#ifndef TESSEL_HOOK_CODE_LAYOUT_H_
#define TESSEL_HOOK_CODE_LAYOUT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "hook/error.h"
#include "hook/instruction.h"

namespace hook {

inline constexpr std::size_t kJumpRel32Length = 5;        // E9 rel32
inline constexpr std::size_t kAbsoluteJump64Length = 14;  // FF 25 00000000, then the address
// x86 hot-patch area: five bytes of padding before the function and `mov edi, edi` at its start.
inline constexpr std::size_t kHotPatchPadLength = 5;
inline constexpr std::size_t kHotPatchLength = kHotPatchPadLength + 2;

// A trampoline slot: the moved instructions and their jump back, then (x86-64) the relay that
// carries the 5-byte patch on to a replacement anywhere in the address space.
inline constexpr std::size_t kSlotSize = 64;
inline constexpr std::size_t kTrampolineCodeCapacity = 48;
inline constexpr std::size_t kRelayOffset = kTrampolineCodeCapacity;
static_assert(kRelayOffset + kAbsoluteJump64Length <= kSlotSize);

// The displacement of a rel32 operand that ends at `next` and reaches `target`. On x86 every
// target is reachable (the address space wraps at 4 GB); on x86-64 only those within +-2 GB.
[[nodiscard]] bool Rel32To(std::uint64_t next, std::uint64_t target, CpuMode mode,
                           std::int32_t& displacement) noexcept;

// E9 rel32 placed at `from`, jumping to `to`.
[[nodiscard]] Error EncodeJumpRel32(std::uint64_t from, std::uint64_t to, CpuMode mode,
                                    std::span<std::uint8_t, kJumpRel32Length> out) noexcept;

// jmp [rip+0] followed by the 8-byte target: reaches anywhere, from anywhere.
void EncodeAbsoluteJump64(std::uint64_t to,
                          std::span<std::uint8_t, kAbsoluteJump64Length> out) noexcept;

// Whether the x86 function at `code` has a hot-patch area: `mov edi, edi` at its start and five
// bytes of int3 or nop padding (`before`) in front of it.
[[nodiscard]] bool HasHotPatchArea(std::span<const std::uint8_t, kHotPatchPadLength> before,
                                   std::span<const std::uint8_t> code) noexcept;

// The bytes that replace the hot-patch area of the x86 function at `function`: `jmp to` in the
// padding and `jmp $-5` over `mov edi, edi`, a two-byte write that a running thread sees whole.
void EncodeHotPatch(std::uint64_t function, std::uint64_t to,
                    std::span<std::uint8_t, kHotPatchLength> out) noexcept;

// int3 and nop: bytes that only pad between functions.
[[nodiscard]] constexpr bool IsPadding(std::uint8_t byte) noexcept {
  return byte == 0xCC || byte == 0x90;
}

}  // namespace hook

#endif  // TESSEL_HOOK_CODE_LAYOUT_H_
