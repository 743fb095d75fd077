// One decoded x86 or x86-64 instruction: its length and what moving it elsewhere involves.
#ifndef TESSEL_HOOK_INSTRUCTION_H_
#define TESSEL_HOOK_INSTRUCTION_H_

#include <cstdint>

namespace hook {

enum class CpuMode : std::uint8_t { kX86, kX64 };

// The mode of the code this program is compiled to.
inline constexpr CpuMode kNativeCpuMode = sizeof(void*) == 8 ? CpuMode::kX64 : CpuMode::kX86;

// What the instruction does to the flow of control.
enum class InstructionKind : std::uint8_t {
  kPlain,            // falls through to the next instruction
  kJump,             // jmp rel8 / rel32
  kConditionalJump,  // jcc rel8 / rel32
  kCall,             // call rel32
  kReturn,           // ret, ret imm16, retf, iret
  kIndirectJump,     // jmp r/m (ff /4, ff /5) and the x86 far jump
  kStop,             // int3, int1, hlt, ud2: execution does not continue past it
};

struct Instruction {
  std::uint8_t length = 0;
  InstructionKind kind = InstructionKind::kPlain;

  // A relative branch (kJump, kConditionalJump, kCall): where its rel8/rel32 operand sits and its
  // value, relative to the end of the instruction.
  std::uint8_t branch_offset = 0;
  std::uint8_t branch_size = 0;
  std::int32_t branch_displacement = 0;
  std::uint8_t condition = 0;  // low nibble of a conditional jump's opcode

  // A memory operand with a bare disp32 (ModRM mod 00, r/m 101): RIP-relative on x86-64 (must be
  // moved with the instruction), an absolute address on x86 (position-independent).
  bool has_disp32_operand = false;
  std::uint8_t disp32_offset = 0;
  std::int32_t disp32 = 0;

  // `jmp [rip + disp32]` (x86-64) or `jmp [abs32]` (x86), the shape of an import stub.
  bool is_import_jump = false;

  [[nodiscard]] constexpr bool IsRipRelative(CpuMode mode) const noexcept {
    return mode == CpuMode::kX64 && has_disp32_operand;
  }
  // Execution never falls through to the next instruction.
  [[nodiscard]] constexpr bool EndsFlow() const noexcept {
    return kind == InstructionKind::kJump || kind == InstructionKind::kReturn ||
           kind == InstructionKind::kIndirectJump || kind == InstructionKind::kStop;
  }
  [[nodiscard]] constexpr bool IsRelativeBranch() const noexcept {
    return kind == InstructionKind::kJump || kind == InstructionKind::kConditionalJump ||
           kind == InstructionKind::kCall;
  }
};

}  // namespace hook

#endif  // TESSEL_HOOK_INSTRUCTION_H_
