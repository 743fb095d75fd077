/*
 * Builds the machine code of every slot in a region's code area, each reading its owner and target
 * cells. The x86 form names both cells by 32-bit absolute address, the x64 form by offsets from
 * instruction ends, so every cell must be within 32-bit reach or the region fails. Bytes a slot
 * does not use keep the fill value.
 */
#include "embedding/window_thunk_code.h"

#include <algorithm>
#include <limits>

namespace {

template <class T>
void PutLittleEndian(WindowThunkSlotCode& bytes, std::size_t offset, T value) noexcept {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    // Least significant byte first: 0x12345678 is written as 78 56 34 12.
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// The rel32 that reaches `to` from the end of an instruction ending at `from`, if it fits.
std::optional<std::uint32_t> RipRelative(std::uint64_t from, std::uint64_t to) noexcept {
  // Wraps modulo 2^64, so a cell below from gives a negative distance. From 0x10007 to 0x18000 it
  // is 0x7FF9.
  const auto distance = static_cast<std::int64_t>(to - from);
  if (distance < std::numeric_limits<std::int32_t>::min() ||
      distance > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  // Keeps the sign as two's complement: -8 becomes 0xFFFFFFF8.
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(distance));
}

}  // namespace

WindowThunkSlotCode MakeX86WindowThunkSlot(std::uint32_t owner_cell,
                                           std::uint32_t target_cell) noexcept {
  WindowThunkSlotCode bytes;
  bytes.fill(0xCC);
  bytes[0] = 0xA1;
  PutLittleEndian(bytes, 1, owner_cell);
  bytes[5] = 0x89;
  bytes[6] = 0x44;
  bytes[7] = 0x24;
  bytes[8] = 0x04;
  bytes[9] = 0xFF;
  bytes[10] = 0x25;
  PutLittleEndian(bytes, 11, target_cell);
  return bytes;
}

std::optional<WindowThunkSlotCode> MakeX64WindowThunkSlot(std::uint64_t code_address,
                                                          std::uint64_t owner_cell,
                                                          std::uint64_t target_cell) noexcept {
  // Each offset counts from the end of the instruction using it, 7 and 13 bytes into the slot.
  const auto owner_offset = RipRelative(code_address + 7, owner_cell);
  const auto target_offset = RipRelative(code_address + 13, target_cell);
  // One cell out of reach fails the whole region.
  if (!owner_offset || !target_offset) return std::nullopt;
  WindowThunkSlotCode bytes;
  bytes.fill(0xCC);
  bytes[0] = 0x48;
  bytes[1] = 0x8B;
  bytes[2] = 0x0D;
  PutLittleEndian(bytes, 3, *owner_offset);
  bytes[7] = 0xFF;
  bytes[8] = 0x25;
  PutLittleEndian(bytes, 9, *target_offset);
  return bytes;
}

bool WriteWindowThunkCodeArea(ThunkMachine machine, std::uint64_t region_address,
                              std::span<std::uint8_t> code_area) noexcept {
  if (code_area.size() != kWindowThunkCodeAreaSize) return false;
  // Cells are truncated to 32 bits on x86, so the region must satisfy region_address +
  // kWindowThunkRegionSize <= 2^32.
  if (machine == ThunkMachine::kX86 &&
      region_address > std::numeric_limits<std::uint32_t>::max() - kWindowThunkRegionSize + 1) {
    return false;
  }
  const std::uint64_t cells = region_address + kWindowThunkCodeAreaSize;
  for (std::size_t slot = 0; slot < kWindowThunkSlotsPerRegion; ++slot) {
    const std::uint64_t code_address = region_address + slot * kWindowThunkSlotSize;
    const std::uint64_t owner_cell = cells + slot * kWindowThunkCellsSize;
    // The same split SetCells uses, so both sides must change together.
    const std::uint64_t target_cell = owner_cell + kWindowThunkCellsSize / 2;
    WindowThunkSlotCode bytes;
    if (machine == ThunkMachine::kX86) {
      bytes = MakeX86WindowThunkSlot(static_cast<std::uint32_t>(owner_cell),
                                     static_cast<std::uint32_t>(target_cell));
    } else {
      const auto made = MakeX64WindowThunkSlot(code_address, owner_cell, target_cell);
      if (!made) return false;
      bytes = *made;
    }
    std::copy(bytes.begin(), bytes.end(), code_area.begin() + slot * kWindowThunkSlotSize);
  }
  return true;
}
