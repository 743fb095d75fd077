// Instruction-length decoder for the x86 and x86-64 code that function prologues are made of:
// the one-byte, 0F, 0F 38 and 0F 3A opcode maps with legacy and REX prefixes. VEX, EVEX and XOP
// encodings, 3DNow! and 16-bit addressing are refused rather than guessed.
#ifndef TESSEL_HOOK_INSTRUCTION_DECODER_H_
#define TESSEL_HOOK_INSTRUCTION_DECODER_H_

#include <cstdint>
#include <span>

#include "hook/error.h"
#include "hook/instruction.h"

namespace hook {

// Decodes the instruction at the start of `code`. On kOk `out` describes it; kTruncated when
// `code` ends inside it; kUndecodable or kUnsupportedBranch for what the relocator cannot move.
[[nodiscard]] Error DecodeInstruction(std::span<const std::uint8_t> code, CpuMode mode,
                                      Instruction& out) noexcept;

}  // namespace hook

#endif  // TESSEL_HOOK_INSTRUCTION_DECODER_H_
