/*
 * Checks the x86/x64 instruction decoder and the prologue relocator against tables of hand-picked
 * encodings. Each DecodeCase row is decoded once, and its status, length, control-flow kind and
 * RIP-relative displacement offset are compared. A brute-force sweep then checks that an accepted
 * length never exceeds the bytes supplied. RelocationCase rows list small functions the relocator
 * must refuse with a specific error, and a last test traces how a short jump widens in the
 * trampoline and where each instruction lands.
 */
#include "hook/instruction_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hook/prologue_relocator.h"

namespace hook {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One decoder expectation. length, kind and rip_offset are only compared when error is Error::kOk,
// so refused rows leave them at 0, kPlain and -1.
struct DecodeCase {
  const char* name;
  CpuMode mode;
  Bytes code;
  Error error;
  int length;
  InstructionKind kind;
  int rip_offset;  // offset of a RIP-relative disp32, or -1
};

constexpr auto kX86 = CpuMode::kX86;
constexpr auto kX64 = CpuMode::kX64;
constexpr auto kPlain = InstructionKind::kPlain;

// Rows are grouped as operand and prefix encodings, RIP-relative operands, control flow, and
// refusals. The 15- and 16-byte rows pin the length limit: fourteen 0x66 prefixes plus 0x90 are
// accepted, and a fifteenth prefix makes the row undecodable.
const DecodeCase kDecodeCases[] = {
    // Encodings of operands and prefixes.
    {"mov r64, imm64", kX64, {0x48, 0xb8, 1, 2, 3, 4, 5, 6, 7, 8}, Error::kOk, 10, kPlain, -1},
    {"mov eax, imm32 (x86)", kX86, {0xb8, 1, 2, 3, 4}, Error::kOk, 5, kPlain, -1},
    {"mov rax, moffs64", kX64, {0x48, 0xa1, 1, 2, 3, 4, 5, 6, 7, 8}, Error::kOk, 10, kPlain, -1},
    {"15 bytes is still an instruction",
     kX64,
     {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x90},
     Error::kOk,
     15,
     kPlain,
     -1},
    {"mov ax, imm16", kX86, {0x66, 0xb8, 1, 2}, Error::kOk, 4, kPlain, -1},
    {"66 with REX.W keeps imm32",
     kX64,
     {0x66, 0x48, 0x81, 0xc1, 1, 2, 3, 4},
     Error::kOk,
     8,
     kPlain,
     -1},
    {"REX before a legacy prefix is void",
     kX64,
     {0x48, 0x66, 0xb8, 1, 2},
     Error::kOk,
     5,
     kPlain,
     -1},
    {"SIB with disp32 and no base",
     kX64,
     {0x8b, 0x04, 0x25, 1, 2, 3, 4},
     Error::kOk,
     7,
     kPlain,
     -1},
    {"SIB with disp8", kX86, {0x8b, 0x44, 0x24, 0x04}, Error::kOk, 4, kPlain, -1},
    {"mod 10 disp32", kX64, {0x48, 0x8b, 0x84, 0x24, 0xe8, 0, 0, 0}, Error::kOk, 8, kPlain, -1},
    {"endbr64", kX64, {0xf3, 0x0f, 0x1e, 0xfa}, Error::kOk, 4, kPlain, -1},
    {"nopw 0(rax,rax)", kX64, {0x66, 0x0f, 0x1f, 0x44, 0, 0}, Error::kOk, 6, kPlain, -1},
    {"long nop with cs prefix",
     kX64,
     {0x66, 0x2e, 0x0f, 0x1f, 0x84, 0, 0, 0, 0, 0},
     Error::kOk,
     10,
     kPlain,
     -1},
    {"test r/m8, imm8", kX86, {0xf6, 0xc1, 0x01}, Error::kOk, 3, kPlain, -1},
    {"neg r/m32 (group 3 without immediate)", kX86, {0xf7, 0xd8}, Error::kOk, 2, kPlain, -1},
    {"enter", kX86, {0xc8, 0x10, 0x00, 0x00}, Error::kOk, 4, kPlain, -1},
    {"pshufd (0F 70 ib)", kX64, {0x66, 0x0f, 0x70, 0xc0, 0x1b}, Error::kOk, 5, kPlain, -1},
    {"pshufb (0F 38)", kX64, {0x66, 0x0f, 0x38, 0x00, 0xc1}, Error::kOk, 5, kPlain, -1},
    {"palignr (0F 3A ib)", kX64, {0x66, 0x0f, 0x3a, 0x0f, 0xc1, 0x08}, Error::kOk, 6, kPlain, -1},
    {"lock cmpxchg", kX64, {0xf0, 0x48, 0x0f, 0xb1, 0x0a}, Error::kOk, 5, kPlain, -1},
    {"les (x86, memory operand)", kX86, {0xc4, 0x06}, Error::kOk, 2, kPlain, -1},
    {"syscall", kX64, {0x0f, 0x05}, Error::kOk, 2, kPlain, -1},
    // RIP-relative operands, with and without an immediate after the displacement.
    {"mov rax, [rip+d]", kX64, {0x48, 0x8b, 0x05, 1, 2, 3, 4}, Error::kOk, 7, kPlain, 3},
    {"mov dword [rip+d], imm32",
     kX64,
     {0xc7, 0x05, 1, 2, 3, 4, 5, 6, 7, 8},
     Error::kOk,
     10,
     kPlain,
     2},
    {"cmp byte [rip+d], imm8", kX64, {0x80, 0x3d, 1, 2, 3, 4, 0}, Error::kOk, 7, kPlain, 2},
    {"lea r13, [rip+d]", kX64, {0x4c, 0x8d, 0x2d, 0xbb, 0x3f, 0x01, 0}, Error::kOk, 7, kPlain, 3},
    {"x86 [disp32] is absolute", kX86, {0x8b, 0x05, 1, 2, 3, 4}, Error::kOk, 6, kPlain, -1},
    // Control flow.
    {"jmp rel8", kX64, {0xeb, 0x10}, Error::kOk, 2, InstructionKind::kJump, -1},
    {"jmp rel32", kX86, {0xe9, 1, 0, 0, 0}, Error::kOk, 5, InstructionKind::kJump, -1},
    {"call rel32", kX64, {0xe8, 1, 0, 0, 0}, Error::kOk, 5, InstructionKind::kCall, -1},
    {"jcc rel8", kX64, {0x74, 0x05}, Error::kOk, 2, InstructionKind::kConditionalJump, -1},
    {"jcc rel32",
     kX86,
     {0x0f, 0x85, 1, 0, 0, 0},
     Error::kOk,
     6,
     InstructionKind::kConditionalJump,
     -1},
    {"ret imm16", kX86, {0xc2, 0x1c, 0x00}, Error::kOk, 3, InstructionKind::kReturn, -1},
    {"jmp [rip+d]",
     kX64,
     {0xff, 0x25, 0, 0, 0, 0},
     Error::kOk,
     6,
     InstructionKind::kIndirectJump,
     2},
    {"jmp rax", kX64, {0xff, 0xe0}, Error::kOk, 2, InstructionKind::kIndirectJump, -1},
    {"int3", kX64, {0xcc}, Error::kOk, 1, InstructionKind::kStop, -1},
    {"ud2", kX86, {0x0f, 0x0b}, Error::kOk, 2, InstructionKind::kStop, -1},
    // Refused.
    {"loop", kX86, {0xe2, 0xfe}, Error::kUnsupportedBranch, 0, kPlain, -1},
    {"jrcxz", kX64, {0xe3, 0x02}, Error::kUnsupportedBranch, 0, kPlain, -1},
    {"jmp rel16", kX86, {0x66, 0xe9, 1, 0}, Error::kUnsupportedBranch, 0, kPlain, -1},
    {"xbegin", kX64, {0xc7, 0xf8, 0, 0, 0, 0}, Error::kUnsupportedBranch, 0, kPlain, -1},
    {"VEX vzeroupper (x64)", kX64, {0xc5, 0xf8, 0x77}, Error::kUndecodable, 0, kPlain, -1},
    {"VEX vzeroupper (x86)", kX86, {0xc5, 0xf8, 0x77}, Error::kUndecodable, 0, kPlain, -1},
    {"EVEX", kX64, {0x62, 0xf1, 0x7c, 0x48, 0x10, 0x00}, Error::kUndecodable, 0, kPlain, -1},
    {"XOP", kX64, {0x8f, 0xe9, 0x78, 0x90, 0xc0}, Error::kUndecodable, 0, kPlain, -1},
    {"3DNow!", kX86, {0x0f, 0x0f, 0xc1, 0x9e}, Error::kUndecodable, 0, kPlain, -1},
    {"16-bit addressing", kX86, {0x67, 0x8b, 0x07}, Error::kUndecodable, 0, kPlain, -1},
    {"EIP-relative", kX64, {0x67, 0x8b, 0x05, 0, 0, 0, 0}, Error::kUndecodable, 0, kPlain, -1},
    {"push es in 64-bit mode", kX64, {0x06}, Error::kUndecodable, 0, kPlain, -1},
    {"extrq with two immediates",
     kX64,
     {0x66, 0x0f, 0x78, 0xc0, 4, 8},
     Error::kUndecodable,
     0,
     kPlain,
     -1},
    {"insertq with two immediates",
     kX86,
     {0xf2, 0x0f, 0x78, 0xc1, 4, 8},
     Error::kUndecodable,
     0,
     kPlain,
     -1},
    {"more than 15 bytes",
     kX64,
     {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
      0x90},
     Error::kUndecodable,
     0,
     kPlain,
     -1},
    {"truncated displacement", kX64, {0x48, 0x8b, 0x05, 1, 2}, Error::kTruncated, 0, kPlain, -1},
    {"truncated immediate", kX86, {0x68, 1, 2}, Error::kTruncated, 0, kPlain, -1},
    {"empty", kX86, {}, Error::kTruncated, 0, kPlain, -1},
};

TEST(InstructionDecoderTest, DecodesLengthKindAndRipOperand) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    Instruction instruction;
    // ASSERT rather than EXPECT, because with a wrong status the remaining fields mean nothing;
    // SCOPED_TRACE names the failing row.
    ASSERT_EQ(DecodeInstruction(c.code, c.mode, instruction), c.error);
    if (c.error != Error::kOk) continue;
    EXPECT_EQ(instruction.length, c.length);
    EXPECT_EQ(instruction.kind, c.kind);
    // A row counts as RIP-relative exactly when it gives an offset. The x86 [disp32] row uses the
    // same ModRM 0x05 as the x64 rip form and must report false in x86 mode.
    EXPECT_EQ(instruction.IsRipRelative(c.mode), c.rip_offset >= 0);
    if (c.rip_offset >= 0) {
      // disp32_offset is the displacement's byte position inside the instruction. For 48 8b 05 it
      // follows REX, opcode and ModRM, giving 3. For c7 05 there is no REX, giving 2, and the
      // imm32 after the displacement does not move it.
      EXPECT_EQ(instruction.disp32_offset, c.rip_offset);
    }
  }
}

// Every byte sequence decodes to a length within what the decoder read, or is refused: a
// brute-force sweep over the one- and two-byte maps with a fixed tail.
TEST(InstructionDecoderTest, NeverReadsPastTheInput) {
  // Each mode sees all 65536 two-byte starts, each cut to all nine lengths from 0 to 8. An
  // instruction needing more bytes than remain must be refused rather than reported longer than
  // the span.
  for (const CpuMode mode : {kX86, kX64}) {
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        // The six fixed bytes after the swept pair let longer encodings finish decoding at the
        // larger sizes, so accepted instructions are checked as well as refusals.
        const Bytes code = {static_cast<std::uint8_t>(first),
                            static_cast<std::uint8_t>(second),
                            0x05,
                            0x44,
                            0x24,
                            0x08,
                            0x11,
                            0x22};
        for (std::size_t size = 0; size <= code.size(); ++size) {
          Instruction instruction;
          // first(size) views only the leading size bytes of an unchanged vector, so any overrun
          // shows up as a reported length above size.
          if (DecodeInstruction(std::span(code).first(size), mode, instruction) == Error::kOk) {
            // An accepted instruction has at least one byte and at most size. The failure message
            // prints the two swept bytes in decimal.
            ASSERT_GE(instruction.length, 1);
            ASSERT_LE(instruction.length, size) << first << " " << second;
          }
        }
      }
    }
  }
}

// One function the relocator must refuse, and the error it must refuse it with; no other output is
// checked.
struct RelocationCase {
  const char* name;
  CpuMode mode;
  Bytes code;
  Error error;
};

// What the relocator refuses, on small functions that show each case.
const RelocationCase kRefusals[] = {
    {"jecxz in the prologue",
     kX86,
     {0x31, 0xc9, 0xe3, 0x02, 0x90, 0x90, 0xc3},
     Error::kUnsupportedBranch},
    {"branch into the patched bytes",
     kX64,
     {0x31, 0xc0, 0x74, 0x00, 0x90, 0xb8, 7, 0, 0, 0, 0xc3},
     Error::kBranchIntoPatch},
    {"branch back to the first byte",
     kX86,
     {0x90, 0x90, 0x75, 0xfc, 0x90, 0xc3},
     Error::kBranchIntoPatch},
    {"call $+5 (x86)", kX86, {0xe8, 0, 0, 0, 0, 0x58, 0xc3}, Error::kPcCapture},
    {"call $+5 (x64)", kX64, {0xe8, 0, 0, 0, 0, 0x58, 0xc3}, Error::kPcCapture},
    {"ends before five bytes",
     kX64,
     {0x31, 0xc0, 0xc3, 0x55, 0x48, 0x89, 0xe5},
     Error::kFunctionTooShort},
    {"VEX in the prologue", kX64, {0x55, 0xc5, 0xf8, 0x77, 0xc3}, Error::kUndecodable},
    {"code ends inside the prologue", kX64, {0x55, 0x48, 0x8b}, Error::kTruncated},
};

// Each function sits at 0x401000 with its trampoline at 0x402000. At 0x1000 apart, a rel32
// displacement always reaches.
TEST(PrologueRelocatorTest, RefusesWhatWouldNotBehaveTheSame) {
  for (const RelocationCase& c : kRefusals) {
    SCOPED_TRACE(c.name);
    RelocatedPrologue prologue;
    EXPECT_EQ(RelocatePrologue(c.code, 0x401000, 0x402000, c.mode, prologue), c.error);
  }
}

// Worked trace: push rbx stays at offset 0. jz rel8 at function offset 1 becomes a 6-byte jz rel32
// at trampoline offset 1, so mov eax, 1 moves from 3 to 7 and its end from 8 to 12, the fourth
// boundary. Moving stops after mov because 1 + 2 = 3 bytes is under five while 3 + 5 = 8 is not.
// That makes moved_length 8, and code_length 17 is those 12 bytes plus 5 more.
TEST(PrologueRelocatorTest, RecordsInstructionBoundaries) {
  // push rbx; jz +0x10; mov eax, 1 -- the jz grows from 2 to 6 bytes in the trampoline.
  const Bytes code = {0x53, 0x74, 0x10, 0xb8, 1, 0, 0, 0, 0xc3};
  RelocatedPrologue prologue;
  ASSERT_EQ(RelocatePrologue(code, 0x401000, 0x402000, kX64, prologue), Error::kOk);
  ASSERT_EQ(prologue.boundary_count, 4);
  // Pairs are (function offset, trampoline offset) in instruction order.
  const std::pair<int, int> expected[] = {{0, 0}, {1, 1}, {3, 7}, {8, 12}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(prologue.boundaries[i].function_offset, expected[i].first);
    EXPECT_EQ(prologue.boundaries[i].trampoline_offset, expected[i].second);
  }
  EXPECT_EQ(prologue.moved_length, 8);
  EXPECT_EQ(prologue.code_length, 17);
}

}  // namespace
}  // namespace hook
