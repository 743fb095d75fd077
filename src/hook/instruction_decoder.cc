#include "hook/instruction_decoder.h"

#include <cstddef>
#include <cstring>

namespace hook {
namespace {

constexpr std::size_t kMaxInstructionLength = 15;

// Immediate operand that follows the opcode (and ModRM).
enum class Imm : std::uint8_t {
  kNone,
  kByte,       // ib
  kWord,       // iw
  kZ,          // iz: 2 bytes with an operand-size prefix, else 4
  kV,          // mov r, imm: 8 bytes with REX.W, else iz
  kMoffs,      // A0-A3: an address of the address size
  kEnter,      // iw + ib
  kFarPointer  // ptr16:16/32 of the x86 far call and jump
};

// Reads the instruction byte by byte, never past the end of the span.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> code) noexcept : code_(code) {}
  [[nodiscard]] bool Next(std::uint8_t& byte) noexcept {
    if (pos_ >= code_.size()) return false;
    byte = code_[pos_++];
    return true;
  }
  [[nodiscard]] bool Peek(std::uint8_t& byte) const noexcept {
    if (pos_ >= code_.size()) return false;
    byte = code_[pos_];
    return true;
  }
  [[nodiscard]] bool Skip(std::size_t count) noexcept {
    if (code_.size() - pos_ < count) return false;
    pos_ += count;
    return true;
  }
  [[nodiscard]] bool ReadInt32(std::int32_t& value) noexcept {
    if (code_.size() - pos_ < 4) return false;
    std::uint32_t raw = 0;
    std::memcpy(&raw, code_.data() + pos_, 4);  // x86 is little-endian, as is every host here
    value = static_cast<std::int32_t>(raw);
    pos_ += 4;
    return true;
  }
  [[nodiscard]] bool ReadInt8(std::int32_t& value) noexcept {
    std::uint8_t byte = 0;
    if (!Next(byte)) return false;
    value = static_cast<std::int8_t>(byte);
    return true;
  }
  [[nodiscard]] std::size_t Position() const noexcept { return pos_; }

 private:
  std::span<const std::uint8_t> code_;
  std::size_t pos_ = 0;
};

struct Prefixes {
  bool operand_size = false;  // 66
  bool address_size = false;  // 67
  bool repne = false;         // F2
  std::uint8_t rex = 0;       // x86-64 only; 0 when absent
  [[nodiscard]] bool RexW() const noexcept { return (rex & 0x08) != 0; }
};

// Reads ModRM, SIB and displacement. Returns the ModRM byte through `modrm`.
[[nodiscard]] Error ReadModRm(Cursor& cursor, const Prefixes& prefixes, std::uint8_t& modrm,
                              Instruction& out) noexcept {
  if (!cursor.Next(modrm)) return Error::kTruncated;
  const std::uint8_t mod = modrm >> 6;
  const std::uint8_t rm = modrm & 7;
  if (mod == 3) return Error::kOk;
  // 16-bit addressing (x86 with 67) and EIP-relative operands (x86-64 with 67) are rare enough
  // in prologues to refuse instead of carrying their special cases.
  if (prefixes.address_size) return Error::kUndecodable;
  if (rm == 4) {
    std::uint8_t sib = 0;
    if (!cursor.Next(sib)) return Error::kTruncated;
    if (mod == 0 && (sib & 7) == 5) {
      std::int32_t disp = 0;
      if (!cursor.ReadInt32(disp)) return Error::kTruncated;
    }
  } else if (mod == 0 && rm == 5) {
    out.has_disp32_operand = true;
    out.disp32_offset = static_cast<std::uint8_t>(cursor.Position());
    if (!cursor.ReadInt32(out.disp32)) return Error::kTruncated;
    return Error::kOk;
  }
  if (mod == 1) return cursor.Skip(1) ? Error::kOk : Error::kTruncated;
  if (mod == 2) return cursor.Skip(4) ? Error::kOk : Error::kTruncated;
  return Error::kOk;
}

[[nodiscard]] std::size_t ImmediateSize(Imm imm, CpuMode mode, const Prefixes& prefixes) noexcept {
  // In 64-bit mode REX.W wins over the operand-size prefix.
  const std::size_t z = prefixes.operand_size && !prefixes.RexW() ? 2 : 4;
  switch (imm) {
    case Imm::kNone:
      return 0;
    case Imm::kByte:
      return 1;
    case Imm::kWord:
      return 2;
    case Imm::kZ:
      return z;
    case Imm::kV:
      return prefixes.RexW() ? 8 : z;
    case Imm::kMoffs:
      if (mode == CpuMode::kX64) return prefixes.address_size ? 4 : 8;
      return prefixes.address_size ? 2 : 4;
    case Imm::kEnter:
      return 3;
    case Imm::kFarPointer:
      return z + 2;
  }
  return 0;
}

// A relative branch: rel8 or rel32 operand at the cursor. The operand-size prefix would make it a
// rel16 (or, on x86-64, mean different things on different processors): refused.
[[nodiscard]] Error ReadBranch(Cursor& cursor, const Prefixes& prefixes, InstructionKind kind,
                               bool rel8, Instruction& out) noexcept {
  if (prefixes.operand_size) return Error::kUnsupportedBranch;
  out.kind = kind;
  out.branch_offset = static_cast<std::uint8_t>(cursor.Position());
  out.branch_size = rel8 ? 1 : 4;
  const bool ok =
      rel8 ? cursor.ReadInt8(out.branch_displacement) : cursor.ReadInt32(out.branch_displacement);
  return ok ? Error::kOk : Error::kTruncated;
}

// Two-byte map (0F xx): whether the opcode is valid, has ModRM and an imm8.
struct TwoByteShape {
  bool valid;
  bool modrm;
  bool imm8;
};

[[nodiscard]] TwoByteShape ShapeOfTwoByte(std::uint8_t op) noexcept {
  constexpr TwoByteShape kInvalid{false, false, false};
  constexpr TwoByteShape kModRm{true, true, false};
  constexpr TwoByteShape kModRmImm8{true, true, true};
  constexpr TwoByteShape kBare{true, false, false};
  switch (op) {
    case 0x04:
    case 0x0A:
    case 0x0C:
    case 0x0F:  // 0F 0F is 3DNow!
    case 0x24:
    case 0x25:
    case 0x26:
    case 0x27:
    case 0x36:
    case 0x39:
    case 0x3B:
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x7A:
    case 0x7B:
    case 0xA6:
    case 0xA7:
      return kInvalid;
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0B:
    case 0x0E:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x34:
    case 0x35:
    case 0x37:
    case 0x77:
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA8:
    case 0xA9:
    case 0xAA:
      return kBare;
    case 0x70:
    case 0x71:
    case 0x72:
    case 0x73:
    case 0xA4:
    case 0xAC:
    case 0xBA:
    case 0xC2:
    case 0xC4:
    case 0xC5:
    case 0xC6:
      return kModRmImm8;
    default:
      break;
  }
  if (op >= 0xC8 && op <= 0xCF) return kBare;  // bswap
  return kModRm;
}

[[nodiscard]] Error DecodeTwoByte(Cursor& cursor, const Prefixes& prefixes,
                                  Instruction& out) noexcept {
  std::uint8_t op = 0;
  if (!cursor.Next(op)) return Error::kTruncated;
  if (op >= 0x80 && op <= 0x8F) {
    out.condition = op & 0x0F;
    return ReadBranch(cursor, prefixes, InstructionKind::kConditionalJump, false, out);
  }
  std::uint8_t modrm = 0;
  if (op == 0x38 || op == 0x3A) {  // three-byte maps: every opcode has ModRM; 0F 3A adds an imm8
    std::uint8_t op3 = 0;
    if (!cursor.Next(op3)) return Error::kTruncated;
    if (const Error e = ReadModRm(cursor, prefixes, modrm, out); e != Error::kOk) return e;
    if (op == 0x3A && !cursor.Skip(1)) return Error::kTruncated;
    return Error::kOk;
  }
  const TwoByteShape shape = ShapeOfTwoByte(op);
  if (!shape.valid) return Error::kUndecodable;
  // With 66 or F2, 0F 78 is EXTRQ / INSERTQ with two immediates, not VMREAD. Neither belongs in
  // a prologue: refused rather than measured two bytes short.
  if (op == 0x78 && (prefixes.operand_size || prefixes.repne)) return Error::kUndecodable;
  if (op == 0x0B) out.kind = InstructionKind::kStop;  // ud2
  if (shape.modrm) {
    if (const Error e = ReadModRm(cursor, prefixes, modrm, out); e != Error::kOk) return e;
  }
  if (shape.imm8 && !cursor.Skip(1)) return Error::kTruncated;
  return Error::kOk;
}

// Opcodes of the one-byte map that exist only outside 64-bit mode.
[[nodiscard]] bool IsInvalidIn64(std::uint8_t op) noexcept {
  switch (op) {
    case 0x06:
    case 0x07:
    case 0x0E:
    case 0x16:
    case 0x17:
    case 0x1E:
    case 0x1F:
    case 0x27:
    case 0x2F:
    case 0x37:
    case 0x3F:
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x82:
    case 0x9A:
    case 0xCE:
    case 0xD4:
    case 0xD5:
    case 0xEA:
      return true;
    default:
      return false;
  }
}

[[nodiscard]] Error DecodeOneByte(Cursor& cursor, std::uint8_t op, CpuMode mode,
                                  const Prefixes& prefixes, Instruction& out) noexcept {
  if (mode == CpuMode::kX64 && IsInvalidIn64(op)) return Error::kUndecodable;
  bool modrm_present = false;
  Imm imm = Imm::kNone;
  if (op < 0x40) {
    // The arithmetic rows: op r/m,r and op r,r/m with ModRM; op al,ib; op eax,iz. The other
    // columns are segment pushes/pops and BCD adjustments without operands.
    switch (op & 7) {
      case 0:
      case 1:
      case 2:
      case 3:
        modrm_present = true;
        break;
      case 4:
        imm = Imm::kByte;
        break;
      case 5:
        imm = Imm::kZ;
        break;
      default:
        break;
    }
  } else if (op >= 0x70 && op <= 0x7F) {
    out.condition = op & 0x0F;
    return ReadBranch(cursor, prefixes, InstructionKind::kConditionalJump, true, out);
  } else if (op >= 0xB0 && op <= 0xB7) {
    imm = Imm::kByte;
  } else if (op >= 0xB8 && op <= 0xBF) {
    imm = Imm::kV;
  } else if ((op >= 0x84 && op <= 0x8E) || (op >= 0xD0 && op <= 0xD3) ||
             (op >= 0xD8 && op <= 0xDF) || op == 0x63 || op == 0xFE) {
    modrm_present = true;
  } else if (op >= 0xE0 && op <= 0xE3) {
    return Error::kUnsupportedBranch;  // loop, loopz, loopnz, jecxz: rel8 only
  } else {
    switch (op) {
      case 0x62: {  // x86 BOUND; with a register operand it is an EVEX prefix
        std::uint8_t next = 0;
        if (!cursor.Peek(next)) return Error::kTruncated;
        if ((next >> 6) == 3) return Error::kUndecodable;
        modrm_present = true;
        break;
      }
      case 0x68:
        imm = Imm::kZ;
        break;
      case 0x69:
        modrm_present = true;
        imm = Imm::kZ;
        break;
      case 0x6A:
        imm = Imm::kByte;
        break;
      case 0x6B:
        modrm_present = true;
        imm = Imm::kByte;
        break;
      case 0x80:
      case 0x82:
      case 0x83:
      case 0xC0:
      case 0xC1:
        modrm_present = true;
        imm = Imm::kByte;
        break;
      case 0x81:
        modrm_present = true;
        imm = Imm::kZ;
        break;
      case 0x8F: {  // pop r/m; with reg != 0 it is an XOP prefix
        std::uint8_t next = 0;
        if (!cursor.Peek(next)) return Error::kTruncated;
        if (((next >> 3) & 7) != 0) return Error::kUndecodable;
        modrm_present = true;
        break;
      }
      case 0x9A:
        imm = Imm::kFarPointer;
        break;  // call far ptr: absolute, falls through
      case 0xA0:
      case 0xA1:
      case 0xA2:
      case 0xA3:
        imm = Imm::kMoffs;
        break;
      case 0xA8:
      case 0xCD:
      case 0xD4:
      case 0xD5:
      case 0xE4:
      case 0xE5:
      case 0xE6:
      case 0xE7:
        imm = Imm::kByte;
        break;
      case 0xA9:
        imm = Imm::kZ;
        break;
      case 0xC2:
      case 0xCA:
        out.kind = InstructionKind::kReturn;
        imm = Imm::kWord;
        break;
      case 0xC3:
      case 0xCB:
      case 0xCF:
        out.kind = InstructionKind::kReturn;
        break;
      case 0xC4:
      case 0xC5: {  // x86 LES/LDS; VEX in 64-bit mode or with a register operand
        std::uint8_t next = 0;
        if (mode == CpuMode::kX64) return Error::kUndecodable;
        if (!cursor.Peek(next)) return Error::kTruncated;
        if ((next >> 6) == 3) return Error::kUndecodable;
        modrm_present = true;
        break;
      }
      case 0xC6:
        modrm_present = true;
        imm = Imm::kByte;
        break;
      case 0xC7: {  // mov r/m, iz; C7 F8 is xbegin rel32, a branch with no short form to move
        std::uint8_t next = 0;
        if (!cursor.Peek(next)) return Error::kTruncated;
        if (next == 0xF8) return Error::kUnsupportedBranch;
        modrm_present = true;
        imm = Imm::kZ;
        break;
      }
      case 0xC8:
        imm = Imm::kEnter;
        break;
      case 0xCC:
      case 0xF1:
      case 0xF4:
        out.kind = InstructionKind::kStop;
        break;
      case 0xD6:
        return Error::kUndecodable;
      case 0xE8:
        return ReadBranch(cursor, prefixes, InstructionKind::kCall, false, out);
      case 0xE9:
        return ReadBranch(cursor, prefixes, InstructionKind::kJump, false, out);
      case 0xEB:
        return ReadBranch(cursor, prefixes, InstructionKind::kJump, true, out);
      case 0xEA:
        out.kind = InstructionKind::kIndirectJump;
        imm = Imm::kFarPointer;
        break;
      case 0xF6:
      case 0xF7: {  // test r/m, imm has an immediate; the rest of group 3 has none
        std::uint8_t next = 0;
        if (!cursor.Peek(next)) return Error::kTruncated;
        modrm_present = true;
        if (((next >> 3) & 7) < 2) imm = op == 0xF6 ? Imm::kByte : Imm::kZ;
        break;
      }
      case 0xFF: {
        std::uint8_t next = 0;
        if (!cursor.Peek(next)) return Error::kTruncated;
        const std::uint8_t reg = (next >> 3) & 7;
        if (reg == 4 || reg == 5) out.kind = InstructionKind::kIndirectJump;
        if (reg == 7) return Error::kUndecodable;
        out.is_import_jump = next == 0x25 && !prefixes.operand_size && !prefixes.address_size;
        modrm_present = true;
        break;
      }
      default:
        break;  // one-byte instructions without operands (push/pop reg, nop, cbw, flags, ...)
    }
  }
  if (modrm_present) {
    std::uint8_t modrm = 0;
    if (const Error e = ReadModRm(cursor, prefixes, modrm, out); e != Error::kOk) return e;
  }
  if (!cursor.Skip(ImmediateSize(imm, mode, prefixes))) return Error::kTruncated;
  return Error::kOk;
}

}  // namespace

Error DecodeInstruction(std::span<const std::uint8_t> code, CpuMode mode,
                        Instruction& out) noexcept {
  out = Instruction{};
  Cursor cursor(code);
  Prefixes prefixes;
  std::uint8_t op = 0;
  for (;;) {
    if (!cursor.Next(op)) return Error::kTruncated;
    if (cursor.Position() > kMaxInstructionLength) return Error::kUndecodable;
    if (mode == CpuMode::kX64 && (op & 0xF0) == 0x40) {
      prefixes.rex = op;
      continue;
    }
    bool legacy_prefix = true;
    switch (op) {
      case 0x66:
        prefixes.operand_size = true;
        break;
      case 0x67:
        prefixes.address_size = true;
        break;
      case 0xF2:
        prefixes.repne = true;
        break;
      case 0xF0:
      case 0xF3:
      case 0x26:
      case 0x2E:
      case 0x36:
      case 0x3E:
      case 0x64:
      case 0x65:
        break;
      default:
        legacy_prefix = false;
        break;
    }
    if (!legacy_prefix) break;
    prefixes.rex = 0;  // a REX prefix counts only directly before the opcode
  }
  const Error e = op == 0x0F ? DecodeTwoByte(cursor, prefixes, out)
                             : DecodeOneByte(cursor, op, mode, prefixes, out);
  if (e != Error::kOk) return e;
  if (cursor.Position() > kMaxInstructionLength) return Error::kUndecodable;
  out.length = static_cast<std::uint8_t>(cursor.Position());
  return Error::kOk;
}

}  // namespace hook
