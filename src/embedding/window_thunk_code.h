// Machine code of the pooled window-procedure thunks, as plain bytes.
//
// A window's procedure is a small slot of code made for that window: it replaces the first
// argument of the system's call (the window handle) by the address of the window's object and
// jumps to one static procedure, which so receives (object, message, wParam, lParam) without any
// lookup. Slots are pooled: a code page holds many slots and is written once, then only executed.
// A slot's object and procedure are not in its code but in two pointer cells of a separate data
// page that is never executable, so binding a window to a slot writes data, not code.
// Building the bytes needs no Windows header, so both forms are checked on every machine.
#ifndef TESSEL_EMBEDDING_WINDOW_THUNK_CODE_H_
#define TESSEL_EMBEDDING_WINDOW_THUNK_CODE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

inline constexpr std::size_t kWindowThunkSlotSize = 16;   // code bytes per slot, int3-padded
inline constexpr std::size_t kWindowThunkCellsSize = 16;  // data bytes per slot: owner, target

// The layout of one pool region: one allocation-granularity block whose first half is code pages
// and second half the slots' cells, slot i's cells at cells + i * kWindowThunkCellsSize.
inline constexpr std::size_t kWindowThunkRegionSize = 64 * 1024;
inline constexpr std::size_t kWindowThunkCodeAreaSize = kWindowThunkRegionSize / 2;
inline constexpr std::size_t kWindowThunkSlotsPerRegion =
    kWindowThunkCodeAreaSize / kWindowThunkSlotSize;

using WindowThunkSlotCode = std::array<std::uint8_t, kWindowThunkSlotSize>;

// x86 (stdcall: arguments on the stack; eax is free at a call boundary):
//   A1 <owner_cell>         mov eax, [owner_cell]
//   89 44 24 04             mov [esp+4], eax      the window handle argument becomes the object
//   FF 25 <target_cell>     jmp [target_cell]
//   CC                      padding
[[nodiscard]] WindowThunkSlotCode MakeX86WindowThunkSlot(std::uint32_t owner_cell,
                                                         std::uint32_t target_cell) noexcept;

// x86-64 (Microsoft x64 convention: the first argument in rcx):
//   48 8B 0D <rel32>        mov rcx, [rip + rel32]   the owner cell
//   FF 25 <rel32>           jmp [rip + rel32]        through the target cell
//   CC CC CC                padding
// Each rel32 is relative to the end of its instruction, so the cells must lie within 2 GiB of
// code_address; nothing otherwise.
[[nodiscard]] std::optional<WindowThunkSlotCode> MakeX64WindowThunkSlot(
    std::uint64_t code_address, std::uint64_t owner_cell, std::uint64_t target_cell) noexcept;

enum class ThunkMachine { kX86, kX64 };

// Fills a region's code area (kWindowThunkCodeAreaSize bytes, to be placed at region_address)
// with every slot's code; the cells follow at region_address + kWindowThunkCodeAreaSize. False
// when the area has the wrong size or an address does not fit the machine.
[[nodiscard]] bool WriteWindowThunkCodeArea(ThunkMachine machine, std::uint64_t region_address,
                                            std::span<std::uint8_t> code_area) noexcept;

#endif  // TESSEL_EMBEDDING_WINDOW_THUNK_CODE_H_
