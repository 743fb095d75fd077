/*
 * Tests the builder of window thunk code: the exact bytes of x86 and x64 slots, the refusal of x64
 * cells outside a signed 32-bit reach, the refusal of code areas that cannot be built, and that
 * each slot of an area reads its own 16-byte cell record in the data half after the code area. On
 * x86 or x64 Linux it also maps a region, writes the code area, makes it read-execute, fills the
 * cells of two slots and calls those slots with the Windows calling convention, checking that the
 * owner replaces the first argument while the rest passes unchanged.
 */
#include "embedding/window_thunk_code.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__linux__)
#include <sys/mman.h>
// Set only on x86 or x64 Linux, where mmap and mprotect exist and the processor can run the bytes
// the builder writes.
#define TESSEL_RUNS_THUNKS 1
#endif

namespace {

// The x86 builder takes absolute cell addresses and returns the array directly; unlike the x64
// builder below, it has no reach to check, so there is no optional to test.
TEST(WindowThunkCodeTest, X86SlotBytesAreExact) {
  const WindowThunkSlotCode expected = {0xA1, 0x00, 0x80, 0x40, 0x00, 0x89, 0x44, 0x24,
                                        0x04, 0xFF, 0x25, 0x08, 0x80, 0x40, 0x00, 0xCC};
  EXPECT_EQ(MakeX86WindowThunkSlot(0x00408000, 0x00408008), expected);
}

// One case puts the cells after the code and the other before it, so both positive and negative
// offsets are covered.
TEST(WindowThunkCodeTest, X64SlotBytesAreExactAndRipRelative) {
  struct Case {
    const char* name;
    std::uint64_t code;
    std::uint64_t owner_cell;
    std::uint64_t target_cell;
    WindowThunkSlotCode bytes;
  };
  // Owner offset from code + 7, target offset from code + 13.
  const Case cases[] = {
      {"cells after the code",
       0x00007FF600000000,
       0x00007FF600008000,
       0x00007FF600008008,
       {0x48, 0x8B, 0x0D, 0xF9, 0x7F, 0x00, 0x00, 0xFF, 0x25, 0xFB, 0x7F, 0x00, 0x00, 0xCC, 0xCC,
        0xCC}},
      {"cells before the code",
       0x0000000010001000,
       0x0000000010000000,
       0x0000000010000008,
       {0x48, 0x8B, 0x0D, 0xF9, 0xEF, 0xFF, 0xFF, 0xFF, 0x25, 0xFB, 0xEF, 0xFF, 0xFF, 0xCC, 0xCC,
        0xCC}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = MakeX64WindowThunkSlot(c.code, c.owner_cell, c.target_cell);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, c.bytes);
  }
}

// The offsets are signed 32-bit, from code + 7 for the owner cell and from code + 13 for the
// target cell. So +0x7FFFFFFF is accepted and +0x80000000 is refused, while -0x80000000 is
// accepted and -0x80000001 is refused.
TEST(WindowThunkCodeTest, X64CellsOutOfRipReachAreRefused) {
  constexpr std::uint64_t kCode = 0x0000000100000000;
  EXPECT_TRUE(MakeX64WindowThunkSlot(kCode, kCode + 7 + 0x7FFFFFFF, kCode + 13));
  EXPECT_FALSE(MakeX64WindowThunkSlot(kCode, kCode + 7 + 0x80000000ull, kCode + 13));
  EXPECT_TRUE(MakeX64WindowThunkSlot(kCode, kCode + 7, kCode + 13 - 0x80000000ull));
  EXPECT_FALSE(MakeX64WindowThunkSlot(kCode, kCode + 7, kCode + 13 - 0x80000001ull));
}

// A buffer one byte short of kWindowThunkCodeAreaSize is refused before anything is written.
TEST(WindowThunkCodeTest, CodeAreaIsRefusedWhenItCannotBeBuilt) {
  std::vector<std::uint8_t> area(kWindowThunkCodeAreaSize);
  std::vector<std::uint8_t> short_area(kWindowThunkCodeAreaSize - 1);
  EXPECT_FALSE(WriteWindowThunkCodeArea(ThunkMachine::kX64, 0x10000, short_area));
  // A 32-bit region must lie wholly below 4 GiB.
  EXPECT_TRUE(WriteWindowThunkCodeArea(ThunkMachine::kX86, 0xFFFF0000, area));
  EXPECT_FALSE(WriteWindowThunkCodeArea(ThunkMachine::kX86, 0x100000000ull, area));
}

// Every slot of an area reads its own cells: slot i's owner cell is at the data half's i-th
// 16-byte record, its target cell 8 bytes further.
TEST(WindowThunkCodeTest, EachSlotOfAnAreaReadsItsOwnCells) {
  constexpr std::uint64_t kRegion = 0x00007FF612340000;
  std::vector<std::uint8_t> area(kWindowThunkCodeAreaSize);
  ASSERT_TRUE(WriteWindowThunkCodeArea(ThunkMachine::kX64, kRegion, area));
  std::vector<std::uint8_t> area32(kWindowThunkCodeAreaSize);
  ASSERT_TRUE(WriteWindowThunkCodeArea(ThunkMachine::kX86, 0x00A30000, area32));
  // First, second, a middle and last slot, so a wrong stride or a wrong record size shows up at
  // both ends of the region.
  for (std::size_t slot :
       {std::size_t{0}, std::size_t{1}, std::size_t{777}, kWindowThunkSlotsPerRegion - 1}) {
    SCOPED_TRACE(slot);
    // Slot code is packed at kWindowThunkSlotSize apart, and its cell record sits right after the
    // whole code area. For slot 1, the owner cell is at kRegion + kWindowThunkCodeAreaSize + 16.
    const std::uint64_t code = kRegion + slot * kWindowThunkSlotSize;
    const std::uint64_t owner_cell = kRegion + kWindowThunkCodeAreaSize + slot * 16;
    const auto expected = MakeX64WindowThunkSlot(code, owner_cell, owner_cell + 8);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(0, std::memcmp(&area[slot * kWindowThunkSlotSize], expected->data(), 16));
    // The x86 area is placed at 0x00A30000, so its cell addresses fit in 32 bits, which is what
    // MakeX86WindowThunkSlot takes.
    const auto owner_cell32 =
        static_cast<std::uint32_t>(0x00A30000 + kWindowThunkCodeAreaSize + slot * 16);
    EXPECT_EQ(0, std::memcmp(&area32[slot * kWindowThunkSlotSize],
                             MakeX86WindowThunkSlot(owner_cell32, owner_cell32 + 8).data(), 16));
  }
}

#if defined(TESSEL_RUNS_THUNKS)
// The code run here, on this machine's own processor, with the Windows calling convention of
// this architecture: the target must receive the owner in place of the window handle, and the
// other arguments, the stack and the result must pass unchanged.
struct Seen {
  // Written by RecordingTarget on each call and reset before each call, so a stale value cannot
  // pass the checks.
  void* first = nullptr;
  unsigned message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
};
Seen g_seen;

#if defined(__x86_64__)
// ms_abi makes the host compiler use the Windows x64 convention that a window procedure call uses;
// the 32-bit branch uses stdcall for the same reason.
#define TESSEL_WINAPI __attribute__((ms_abi))
constexpr ThunkMachine kHostMachine = ThunkMachine::kX64;
#else
#define TESSEL_WINAPI __attribute__((stdcall))
constexpr ThunkMachine kHostMachine = ThunkMachine::kX86;
#endif

TESSEL_WINAPI std::intptr_t RecordingTarget(void* first, unsigned message, std::uintptr_t wparam,
                                            std::intptr_t lparam) {
  g_seen = {first, message, wparam, lparam};
  // The constant is masked to pointer width so one expected result serves both builds; on 32-bit
  // it becomes 0x89ABCDEF.
  return static_cast<std::intptr_t>(0x0123456789ABCDEF & UINTPTR_MAX);
}

using WindowProcedure = std::intptr_t(TESSEL_WINAPI*)(void*, unsigned, std::uintptr_t,
                                                      std::intptr_t);

TEST(WindowThunkCodeTest, SlotsRunFromReadExecuteCodeWithCellsOnReadWritePages) {
  void* memory = ::mmap(nullptr, kWindowThunkRegionSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* region = static_cast<std::uint8_t*>(memory);
  const auto region_address = reinterpret_cast<std::uintptr_t>(memory);
  ASSERT_TRUE(
      WriteWindowThunkCodeArea(kHostMachine, region_address, {region, kWindowThunkCodeAreaSize}));
  ASSERT_EQ(::mprotect(memory, kWindowThunkCodeAreaSize, PROT_READ | PROT_EXEC), 0);

  int owners[2] = {};
  const std::size_t slots[2] = {3, kWindowThunkSlotsPerRegion - 1};
  for (int i = 0; i < 2; ++i) {
    // The target cell is 8 bytes into the record, which is index 1 on 64-bit and index 2 on
    // 32-bit, hence 8 / sizeof(std::uintptr_t).
    auto* cells = reinterpret_cast<std::uintptr_t*>(region + kWindowThunkCodeAreaSize +
                                                    slots[i] * kWindowThunkCellsSize);
    cells[0] = reinterpret_cast<std::uintptr_t>(&owners[i]);
    cells[8 / sizeof(std::uintptr_t)] = reinterpret_cast<std::uintptr_t>(&RecordingTarget);
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto procedure =
        reinterpret_cast<WindowProcedure>(region + slots[i] * kWindowThunkSlotSize);
    g_seen = {};
    // 0xA0B0C stands in the window handle slot and must not reach the target. A negative lParam
    // checks that the sign survives the jump.
    const std::intptr_t result = procedure(reinterpret_cast<void*>(0xA0B0C), 0x33FF, 0x824, -2);
    EXPECT_EQ(result, static_cast<std::intptr_t>(0x0123456789ABCDEF & UINTPTR_MAX));
    EXPECT_EQ(g_seen.first, &owners[i]);
    EXPECT_EQ(g_seen.message, 0x33FFu);
    EXPECT_EQ(g_seen.wparam, 0x824u);
    EXPECT_EQ(g_seen.lparam, -2);
  }
  ::munmap(memory, kWindowThunkRegionSize);
}
#endif

}  // namespace
