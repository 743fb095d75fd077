/*
 * Copies a function's first instructions into trampoline code so the function's first five bytes
 * can hold a jump. FindRegion decodes whole instructions until they cover five bytes, accepting an
 * earlier end of the function only when padding fills the rest. RelocatePrologue then walks those
 * instructions in order, recording where each starts in the function and in the trampoline, and
 * EmitInstruction writes each one, widening relative branches to rel32 forms and re-aiming
 * RIP-relative operands. A jump back to the first byte that was not moved closes the trampoline
 * unless the last moved instruction ends the flow.
 */
#include "hook/prologue_relocator.h"

#include <algorithm>
#include <cstring>

#include "hook/instruction_decoder.h"

namespace hook {
namespace {

// Whole instructions covering the patch, and how many bytes the patch overwrites.
struct Region {
  // Five slots suffice: each instruction is at least one byte, so at most five are decoded before
  // the offset reaches five.
  std::array<Instruction, kJumpRel32Length> instructions{};
  std::size_t count = 0;
  std::size_t moved_length = 0;
  std::size_t patch_length = 0;
};

// The displacement counts from the instruction's end and is sign-extended, so a negative one
// subtracts: a 2-byte jmp at 0x1000 with displacement -4 targets 0xFFE.
[[nodiscard]] std::uint64_t BranchTarget(std::uint64_t at, const Instruction& instruction) {
  return at + instruction.length +
         static_cast<std::uint64_t>(static_cast<std::int64_t>(instruction.branch_displacement));
}

[[nodiscard]] Error FindRegion(std::span<const std::uint8_t> code, std::uint64_t function,
                               CpuMode mode, Region& region) noexcept {
  std::size_t offset = 0;
  while (offset < kJumpRel32Length) {
    Instruction& instruction = region.instructions[region.count];
    if (const Error e = DecodeInstruction(code.subspan(offset), mode, instruction);
        e != Error::kOk) {
      return e;
    }
    ++region.count;
    offset += instruction.length;
    if (!instruction.EndsFlow() || offset >= kJumpRel32Length) continue;
    // The function ends inside the five bytes. Padding after it may be overwritten; code after it
    // is another function, or a branch target of this one.
    if (code.size() < kJumpRel32Length) return Error::kTruncated;
    const auto rest = code.subspan(offset, kJumpRel32Length - offset);
    if (std::all_of(rest.begin(), rest.end(), IsPadding)) {
      region.moved_length = offset;
      region.patch_length = kJumpRel32Length;
      return Error::kOk;
    }
    // Only tells the errors apart: an earlier relative branch landing in the non-padding bytes
    // after the flow end gives kBranchIntoPatch, otherwise the function is simply too short.
    std::uint64_t at = function;
    for (std::size_t i = 0; i < region.count; ++i) {
      const Instruction& earlier = region.instructions[i];
      const std::uint64_t target = BranchTarget(at, earlier);
      if (earlier.IsRelativeBranch() && target >= function + offset &&
          target < function + kJumpRel32Length) {
        return Error::kBranchIntoPatch;
      }
      at += earlier.length;
    }
    return Error::kFunctionTooShort;
  }
  // Usual case, patch and moved lengths match: push rbp (1), mov rbp,rsp (3) and a 4-byte sub stop
  // at offset 8, so 8 bytes are overwritten and moved.
  region.moved_length = offset;
  region.patch_length = offset;
  return Error::kOk;
}

// Writes one moved instruction at code[at], rewritten for its new address.
[[nodiscard]] Error EmitInstruction(std::span<const std::uint8_t> original, std::uint64_t from,
                                    const Instruction& instruction, std::uint64_t trampoline,
                                    CpuMode mode, std::span<std::uint8_t> code,
                                    std::size_t& at) noexcept {
  const std::uint64_t new_address = trampoline + at;
  if (instruction.IsRelativeBranch()) {
    const std::uint64_t target = BranchTarget(from, instruction);
    const bool conditional = instruction.kind == InstructionKind::kConditionalJump;
    // Every relative branch is re-emitted with rel32: a short je (74 xx) becomes 0F 84 (0x80 |
    // condition 4) plus four displacement bytes, a jmp or call becomes E9 or E8 plus four; the
    // displacement is always the last four bytes.
    const std::size_t length = conditional ? 6 : 5;
    if (code.size() - at < length) return Error::kTrampolineTooLarge;
    std::int32_t displacement = 0;
    // The CPU measures from the end of the new instruction, so that end is the base; Rel32To fails
    // when the target lies beyond rel32 reach of the trampoline.
    if (!Rel32To(new_address + length, target, mode, displacement)) {
      return Error::kDisplacementOutOfRange;
    }
    if (conditional) {
      code[at] = 0x0F;
      code[at + 1] = static_cast<std::uint8_t>(0x80 | instruction.condition);
    } else {
      code[at] = instruction.kind == InstructionKind::kCall ? 0xE8 : 0xE9;
    }
    std::memcpy(&code[at + length - 4], &displacement, sizeof(displacement));
    at += length;
    return Error::kOk;
  }
  if (code.size() - at < instruction.length) return Error::kTrampolineTooLarge;
  std::memcpy(&code[at], original.data(), instruction.length);
  // A 7-byte instruction at F with disp32 0x100 reads F+0x107; copied to trampoline address T, its
  // disp32 becomes F+0x107-(T+7).
  if (instruction.IsRipRelative(mode)) {
    const std::uint64_t target =
        from + instruction.length +
        static_cast<std::uint64_t>(static_cast<std::int64_t>(instruction.disp32));
    std::int32_t displacement = 0;
    if (!Rel32To(new_address + instruction.length, target, mode, displacement)) {
      return Error::kDisplacementOutOfRange;
    }
    std::memcpy(&code[at + instruction.disp32_offset], &displacement, sizeof(displacement));
  }
  at += instruction.length;
  return Error::kOk;
}

}  // namespace

Error RelocatePrologue(std::span<const std::uint8_t> code, std::uint64_t function,
                       std::uint64_t trampoline, CpuMode mode, RelocatedPrologue& out) noexcept {
  // Reset first; on failure `out` keeps only the boundaries written before the error, so callers
  // go by the returned Error.
  out = RelocatedPrologue{};
  Region region;
  if (const Error e = FindRegion(code, function, mode, region); e != Error::kOk) return e;

  std::size_t at = 0;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < region.count; ++i) {
    const Instruction& instruction = region.instructions[i];
    const std::uint64_t from = function + offset;
    if (instruction.IsRelativeBranch()) {
      // `call $+5` pushes its own address as data (position-independent code reads it back):
      // from the trampoline it would point there, not into the function.
      if (instruction.kind == InstructionKind::kCall && instruction.branch_displacement == 0) {
        return Error::kPcCapture;
      }
      const std::uint64_t target = BranchTarget(from, instruction);
      // Such a target would land inside the jump the patch writes; patch_length also covers
      // overwritten padding.
      if (target >= function && target < function + region.patch_length) {
        return Error::kBranchIntoPatch;
      }
    }
    // Recorded before emitting, so the pair names where this instruction starts in both places;
    // widened branches make trampoline offsets run ahead of function offsets.
    out.boundaries[out.boundary_count++] = {static_cast<std::uint8_t>(offset),
                                            static_cast<std::uint8_t>(at)};
    if (const Error e = EmitInstruction(code.subspan(offset), from, instruction, trampoline, mode,
                                        out.code, at);
        e != Error::kOk) {
      return e;
    }
    offset += instruction.length;
  }
  out.boundaries[out.boundary_count++] = {static_cast<std::uint8_t>(offset),
                                          static_cast<std::uint8_t>(at)};
  // After a ret or jmp the jump back would never run, which also covers the padding case where the
  // function has already ended.
  if (!region.instructions[region.count - 1].EndsFlow()) {
    if (out.code.size() - at < kJumpRel32Length) return Error::kTrampolineTooLarge;
    if (const Error e = EncodeJumpRel32(trampoline + at, function + offset, mode,
                                        std::span(out.code).subspan(at).first<kJumpRel32Length>());
        e != Error::kOk) {
      return e;
    }
    at += kJumpRel32Length;
  }
  out.patch_length = static_cast<std::uint8_t>(region.patch_length);
  out.moved_length = static_cast<std::uint8_t>(offset);
  out.code_length = static_cast<std::uint8_t>(at);
  return Error::kOk;
}

}  // namespace hook
