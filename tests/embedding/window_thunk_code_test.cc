#include "embedding/window_thunk_code.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

struct X86Case {
  const char* name;
  std::uint32_t code;
  std::uint32_t owner;
  std::uint32_t target;
  std::array<std::uint8_t, kX86WindowThunkSize> bytes;
};

// rel32 = target - (code + 13), modulo 2^32.
constexpr X86Case kX86Cases[] = {
    {"target after the code",
     0x00401000,
     0x12345678,
     0x00402000,
     {0xC7, 0x44, 0x24, 0x04, 0x78, 0x56, 0x34, 0x12, 0xE9, 0xF3, 0x0F, 0x00, 0x00}},
    {"target before the code",
     0x10000000,
     0x0000ABCD,
     0x00401000,
     {0xC7, 0x44, 0x24, 0x04, 0xCD, 0xAB, 0x00, 0x00, 0xE9, 0xF3, 0x0F, 0x40, 0xF0}},
    {"target right after the thunk",
     0x00A00000,
     0xFFFFFFFF,
     0x00A0000D,
     {0xC7, 0x44, 0x24, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xE9, 0x00, 0x00, 0x00, 0x00}},
    {"target one before the thunk's end",
     0x00A00000,
     0x00000000,
     0x00A0000C,
     {0xC7, 0x44, 0x24, 0x04, 0x00, 0x00, 0x00, 0x00, 0xE9, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"thunk end wraps past 4 GiB",
     0xFFFFFFF8,
     0x7FFE0000,
     0x00000010,
     {0xC7, 0x44, 0x24, 0x04, 0x00, 0x00, 0xFE, 0x7F, 0xE9, 0x0B, 0x00, 0x00, 0x00}},
    {"jump across the whole address space",
     0x00000000,
     0x00C0FFEE,
     0xFFFFF000,
     {0xC7, 0x44, 0x24, 0x04, 0xEE, 0xFF, 0xC0, 0x00, 0xE9, 0xF3, 0xEF, 0xFF, 0xFF}},
};

TEST(WindowThunkCodeTest, X86BytesAreExact) {
  for (const X86Case& c : kX86Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MakeX86WindowThunk(c.code, c.owner, c.target), c.bytes);
  }
}

std::uint32_t ReadLittleEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// What the 13 bytes do to a 32-bit stdcall frame, decoded as a processor would: the dword at
// [esp+4] (the first argument) after the store, and where execution goes next.
struct X86Effect {
  bool decoded = false;
  std::uint32_t first_argument = 0;
  std::uint32_t next_eip = 0;
};

X86Effect RunX86Thunk(const std::array<std::uint8_t, kX86WindowThunkSize>& bytes,
                      std::uint32_t code, std::uint32_t first_argument) {
  X86Effect effect;
  // C7 /0 id with ModRM 01 000 100 (disp8, SIB follows), SIB 00 100 100 (base esp, no index).
  if (bytes[0] != 0xC7 || bytes[1] != 0x44 || bytes[2] != 0x24) return effect;
  const auto disp8 = static_cast<std::int8_t>(bytes[3]);
  if (disp8 == 4) first_argument = ReadLittleEndian32(&bytes[4]);
  // E9 cd: jmp rel32, relative to the end of the instruction.
  if (bytes[8] != 0xE9) return effect;
  effect.decoded = true;
  effect.first_argument = first_argument;
  effect.next_eip = code + 13 + ReadLittleEndian32(&bytes[9]);
  return effect;
}

TEST(WindowThunkCodeTest, X86ThunkReplacesTheWindowHandleAndJumpsToTheTarget) {
  constexpr std::uint32_t kWindowHandle = 0x000A0B0C;
  for (const X86Case& c : kX86Cases) {
    SCOPED_TRACE(c.name);
    const X86Effect effect =
        RunX86Thunk(MakeX86WindowThunk(c.code, c.owner, c.target), c.code, kWindowHandle);
    ASSERT_TRUE(effect.decoded);
    EXPECT_EQ(effect.first_argument, c.owner);
    EXPECT_EQ(effect.next_eip, c.target);
  }
}

TEST(WindowThunkCodeTest, X64BytesAreExact) {
  struct Case {
    const char* name;
    std::uint64_t owner;
    std::uint64_t target;
    std::array<std::uint8_t, kX64WindowThunkSize> bytes;
  };
  const Case cases[] = {
      {"typical addresses",
       0x000000000012F3A0,
       0x00007FF6A1B2C3D4,
       {0x48, 0xB9, 0xA0, 0xF3, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48,
        0xB8, 0xD4, 0xC3, 0xB2, 0xA1, 0xF6, 0x7F, 0x00, 0x00, 0xFF, 0xE0}},
      {"all bits set", 0xFFFFFFFFFFFFFFFF, 0x8000000000000001, {0x48, 0xB9, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                0xFF, 0xFF, 0xFF, 0xFF, 0x48, 0xB8,
                                                                0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                                0x00, 0x80, 0xFF, 0xE0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MakeX64WindowThunk(c.owner, c.target), c.bytes);
  }
}

#if defined(__x86_64__) && defined(__linux__)
// The x64 form, run here with the Windows calling convention: the target must receive the owner
// in place of the window handle, and the other arguments and the result must pass unchanged.
struct Seen {
  void* first = nullptr;
  unsigned message = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
};
Seen g_seen;

__attribute__((ms_abi)) std::int64_t RecordingTarget(void* first, unsigned message,
                                                     std::uint64_t wparam, std::int64_t lparam) {
  g_seen = {first, message, wparam, lparam};
  return 0x0123456789ABCDEF;
}

using WindowProcedure = std::int64_t(__attribute__((ms_abi)) *)(void*, unsigned, std::uint64_t,
                                                                std::int64_t);

TEST(WindowThunkCodeTest, X64ThunkRunsWithTheWindowsCallingConvention) {
  int owner = 0;
  const auto bytes = MakeX64WindowThunk(reinterpret_cast<std::uint64_t>(&owner),
                                        reinterpret_cast<std::uint64_t>(&RecordingTarget));
  void* memory = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  std::memcpy(memory, bytes.data(), bytes.size());
  ASSERT_EQ(::mprotect(memory, 4096, PROT_READ | PROT_EXEC), 0);

  const auto procedure = reinterpret_cast<WindowProcedure>(memory);
  const std::int64_t result = procedure(reinterpret_cast<void*>(0xA0B0C), 0x33FF, 0x824, -2);
  EXPECT_EQ(result, 0x0123456789ABCDEF);
  EXPECT_EQ(g_seen.first, &owner);
  EXPECT_EQ(g_seen.message, 0x33FFu);
  EXPECT_EQ(g_seen.wparam, 0x824u);
  EXPECT_EQ(g_seen.lparam, -2);
  ::munmap(memory, 4096);
}
#endif

}  // namespace
