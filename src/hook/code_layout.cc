/*
 * Encodes jumps and hot-patch bytes into spans of fixed length supplied by the caller. Rel32To
 * computes each rel32 displacement, EncodeJumpRel32 wraps it in an E9 jump, and EncodeHotPatch
 * reuses EncodeJumpRel32 for the long jump it puts in the padding before the function.
 */
#include "hook/code_layout.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace hook {

bool Rel32To(std::uint64_t next, std::uint64_t target, CpuMode mode,
             std::int32_t& displacement) noexcept {
  if (mode == CpuMode::kX86) {
    // Truncating to 32 bits makes the difference wrap: next 0xFFFFFFF0 and target 0x10 give a
    // displacement of 0x20.
    displacement = static_cast<std::int32_t>(static_cast<std::uint32_t>(target - next));
    return true;
  }
  // The signed cast turns the unsigned difference into a distance: next 0x1000 and target 0x800
  // give -0x800.
  const auto difference = static_cast<std::int64_t>(target - next);
  if (difference < std::numeric_limits<std::int32_t>::min() ||
      difference > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  displacement = static_cast<std::int32_t>(difference);
  return true;
}

Error EncodeJumpRel32(std::uint64_t from, std::uint64_t to, CpuMode mode,
                      std::span<std::uint8_t, kJumpRel32Length> out) noexcept {
  std::int32_t displacement = 0;
  // The operand counts from the end of the five-byte jump.
  if (!Rel32To(from + kJumpRel32Length, to, mode, displacement)) {
    return Error::kDisplacementOutOfRange;
  }
  out[0] = 0xE9;
  std::memcpy(out.data() + 1, &displacement, sizeof(displacement));
  return Error::kOk;
}

void EncodeAbsoluteJump64(std::uint64_t to,
                          std::span<std::uint8_t, kAbsoluteJump64Length> out) noexcept {
  constexpr std::uint8_t kJumpRip0[] = {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00};
  std::memcpy(out.data(), kJumpRip0, sizeof(kJumpRip0));
  // rip already points past the six bytes, so jmp [rip+0] reads these eight bytes as its target.
  std::memcpy(out.data() + sizeof(kJumpRip0), &to, sizeof(to));
}

bool HasHotPatchArea(std::span<const std::uint8_t, kHotPatchPadLength> before,
                     std::span<const std::uint8_t> code) noexcept {
  return code.size() >= 2 && code[0] == 0x8B && code[1] == 0xFF &&
         std::all_of(before.begin(), before.end(), IsPadding);
}

void EncodeHotPatch(std::uint64_t function, std::uint64_t to,
                    std::span<std::uint8_t, kHotPatchLength> out) noexcept {
  // x86 reaches every address with rel32, so the long jump cannot fail here.
  (void)EncodeJumpRel32(function - kHotPatchPadLength, to, CpuMode::kX86,
                        out.first<kJumpRel32Length>());
  // The short jump ends at function + 2, so -7 lands on function - 5, where the long jump starts.
  out[kHotPatchPadLength] = 0xEB;  // jmp rel8 -7: back to the long jump
  out[kHotPatchPadLength + 1] = 0xF9;
}

}  // namespace hook
