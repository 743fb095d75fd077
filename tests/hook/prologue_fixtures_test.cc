// The decoder and relocator on the first bytes of real functions of Windows system DLLs.
//
// x86 fixtures: Debian's libwine 8.0~repack-4 (i386), /usr/lib/i386-linux-gnu/wine/i386-windows/
// (wininet, shell32, user32, win32u, kernel32, kernelbase, msvcrt), and the i686 mingw-w64
// runtime of g++-mingw-w64-i686-posix 12, /usr/lib/gcc/i686-w64-mingw32/12-posix/libstdc++-6.dll.
// x86-64 fixtures: Debian's libwine 8.0~repack-4 (amd64),
// /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/, the DLLs the Windows tests here run against.
// Each row gives the export's address at the DLL's preferred base, the bytes read from the file
// at that export, and the instruction lengths as objdump decodes them. The expected trampolines
// are the moved bytes with each relative operand recomputed for the trampoline's address.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hook/code_layout.h"
#include "hook/instruction_decoder.h"
#include "hook/prologue_relocator.h"

namespace hook {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Fixture {
  const char* name;
  CpuMode mode;
  std::uint64_t address;
  Bytes code;                 // the function's first bytes
  std::vector<int> lengths;   // the first instructions' lengths
  std::uint64_t trampoline;   // where the trampoline is placed
  Error relocation;           // what relocating the prologue gives
  int patch_length;           // bytes the patch overwrites
  Bytes expected_trampoline;  // its code, byte for byte
};

constexpr std::uint64_t kX86Trampoline = 0x10000000;

const Fixture kFixtures[] = {
    // wininet.dll (i386), every exported function starts with gcc's stack-realigning prologue:
    // lea ecx, [esp+4]; and esp, -16; push [ecx-4]; push ebp; mov ebp, esp.
    {"x86 wininet!InternetSetCookieW",
     CpuMode::kX86,
     0x6c107360,
     {0x8d, 0x4c, 0x24, 0x04, 0x83, 0xe4, 0xf0, 0xff, 0x71, 0xfc,
      0x55, 0x89, 0xe5, 0x57, 0x56, 0x53, 0x51, 0x83, 0xec, 0x38},
     {4, 3, 3, 1, 2, 1, 1, 1, 1, 3},
     kX86Trampoline,
     Error::kOk,
     7,
     {0x8d, 0x4c, 0x24, 0x04, 0x83, 0xe4, 0xf0, 0xe9, 0x5b, 0x73, 0x10, 0x5c}},
    {"x86 wininet!InternetSetStatusCallbackA",
     CpuMode::kX86,
     0x6c128ea0,
     {0x55, 0x89, 0xe5, 0x53, 0x83, 0xe4, 0xf0, 0x83, 0xec, 0x20, 0x8b,
      0x5d, 0x08, 0xf6, 0x05, 0xfc, 0x11, 0x14, 0x6c, 0x08, 0x75, 0x32},
     {1, 2, 1, 3, 3, 3, 7, 2},
     kX86Trampoline,
     Error::kOk,
     7,
     {0x55, 0x89, 0xe5, 0x53, 0x83, 0xe4, 0xf0, 0xe9, 0x9b, 0x8e, 0x12, 0x5c}},
    // user32!SetWindowPos is an import stub into win32u: jmp [abs32].
    {"x86 user32!SetWindowPos",
     CpuMode::kX86,
     0x6890bab0,
     {0xff, 0x25, 0x84, 0x51, 0x94, 0x68, 0x90, 0x90, 0xff, 0x25, 0x88, 0x51, 0x94, 0x68},
     {6, 1, 1, 6},
     kX86Trampoline,
     Error::kOk,
     6,
     {0xff, 0x25, 0x84, 0x51, 0x94, 0x68}},
    // win32u!NtUserSetWindowPos, where that stub leads: a system-call stub.
    {"x86 win32u!NtUserSetWindowPos",
     CpuMode::kX86,
     0x64a8c4a0,
     {0xb8, 0xf7, 0x10, 0x00, 0x00, 0xba, 0x70, 0xc6, 0xa8, 0x64, 0xff, 0xd2, 0xc2, 0x1c, 0x00},
     {5, 5, 2, 3},
     kX86Trampoline,
     Error::kOk,
     5,
     {0xb8, 0xf7, 0x10, 0x00, 0x00, 0xe9, 0x9b, 0xc4, 0xa8, 0x54}},
    // kernelbase.dll: a test of an absolute byte (trace flag) with an immediate, and a fs: load.
    {"x86 kernelbase!CreateBoundaryDescriptorW",
     CpuMode::kX86,
     0x7b06dca0,
     {0xf6, 0x05, 0xc4, 0x9c, 0x08, 0x7b, 0x01, 0x75, 0x07, 0x31, 0xc0, 0xc2, 0x08, 0x00},
     {7, 2, 2, 3},
     kX86Trampoline,
     Error::kOk,
     7,
     {0xf6, 0x05, 0xc4, 0x9c, 0x08, 0x7b, 0x01, 0xe9, 0x9b, 0xdc, 0x06, 0x6b}},
    {"x86 kernelbase!GetLastError",
     CpuMode::kX86,
     0x7b07bbe0,
     {0x64, 0xa1, 0x18, 0x00, 0x00, 0x00, 0x8b, 0x40, 0x34, 0xc3},
     {6, 3, 1},
     kX86Trampoline,
     Error::kOk,
     6,
     {0x64, 0xa1, 0x18, 0x00, 0x00, 0x00, 0xe9, 0xdb, 0xbb, 0x07, 0x6b}},
    // kernelbase!ActivateActCtx has a hot-patch area (five int3 before it, mov edi, edi); moved
    // as ordinary instructions it still relocates.
    {"x86 kernelbase!ActivateActCtx",
     CpuMode::kX86,
     0x7b027040,
     {0x8b, 0xff, 0x55, 0x8b, 0xec, 0x5d, 0x8d, 0x4c, 0x24, 0x04},
     {2, 1, 2, 1, 4},
     kX86Trampoline,
     Error::kOk,
     5,
     {0x8b, 0xff, 0x55, 0x8b, 0xec, 0xe9, 0x3b, 0x70, 0x02, 0x6b}},
    // kernelbase!DebugBreak is a jmp rel32 to the real function: the trampoline jumps there too.
    {"x86 kernelbase!DebugBreak",
     CpuMode::kX86,
     0x7b012470,
     {0xe9, 0xbb, 0x45, 0x07, 0x00, 0x8d, 0xb4, 0x26, 0x00, 0x00, 0x00, 0x00},
     {5, 7},
     kX86Trampoline,
     Error::kOk,
     5,
     {0xe9, 0x2b, 0x6a, 0x08, 0x6b}},
    // libstdc++-6.dll (mingw i686): a je rel8 inside the first five bytes becomes je rel32.
    {"x86 libstdc++!_Safe_iterator_base::_M_detach_single",
     CpuMode::kX86,
     0x6fe56e40,
     {0x8b, 0x01, 0x85, 0xc0, 0x74, 0x42, 0x8b, 0x50, 0x04},
     {2, 2, 2, 3},
     kX86Trampoline,
     Error::kOk,
     6,
     {0x8b, 0x01, 0x85, 0xc0, 0x0f, 0x84, 0x7e, 0x6e, 0xe5, 0x5f, 0xe9, 0x37, 0x6e, 0xe5, 0x5f}},
    {"x86 libstdc++!__pool<false>::_M_destroy",
     CpuMode::kX86,
     0x6fe67d70,
     {0x80, 0x79, 0x20, 0x00, 0x74, 0x7a, 0x55, 0x57},
     {4, 2, 1, 1},
     kX86Trampoline,
     Error::kOk,
     6,
     {0x80, 0x79, 0x20, 0x00, 0x0f, 0x84, 0xe6, 0x7d, 0xe6, 0x5f, 0xe9, 0x67, 0x7d, 0xe6, 0x5f}},
    // shell32!SHFlushSFCache is a bare ret followed by nop padding: the patch may cover the
    // padding, and the trampoline is the ret alone.
    {"x86 shell32!SHFlushSFCache",
     CpuMode::kX86,
     0x71454c00,
     {0xc3, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90},
     {1, 1, 1, 1, 1},
     kX86Trampoline,
     Error::kOk,
     5,
     {0xc3}},
    // Refused: user32!LoadLocalFonts is a ret followed by a multi-byte nop that may be anything's.
    {"x86 user32!LoadLocalFonts",
     CpuMode::kX86,
     0x688cb2d0,
     {0xc3, 0x8d, 0xb4, 0x26, 0x00, 0x00, 0x00, 0x00, 0x8d, 0xb4, 0x26, 0x00, 0x00, 0x00, 0x00},
     {1, 7, 7},
     kX86Trampoline,
     Error::kFunctionTooShort,
     0,
     {}},
    // Refused: msvcrt!_chkesp branches over its ret into the bytes a patch would overwrite.
    {"x86 msvcrt!_chkesp",
     CpuMode::kX86,
     0x656bd170,
     {0x75, 0x01, 0xc3, 0x55, 0x89, 0xe5, 0x83, 0xec, 0x18},
     {2, 1, 1, 2, 3},
     kX86Trampoline,
     Error::kBranchIntoPatch,
     0,
     {}},

    // x86-64: wininet's push runs, win32u's system-call stub, and user32's import stub.
    {"x64 wininet!InternetSetCookieW",
     CpuMode::kX64,
     0x3456476c0,
     {0x41, 0x54, 0x55, 0x57, 0x56, 0x53, 0x48, 0x83, 0xec, 0x40,
      0x48, 0x89, 0xcb, 0xf6, 0x05, 0xf6, 0x69, 0x03, 0x00, 0x08},
     {2, 1, 1, 1, 1, 4, 3, 7},
     0x3456376c0,
     Error::kOk,
     5,
     {0x41, 0x54, 0x55, 0x57, 0x56, 0xe9, 0xfb, 0xff, 0x00, 0x00}},
    {"x64 win32u!NtUserSetWindowPos",
     CpuMode::kX64,
     0x2c73ac090,
     {0x4c, 0x8b, 0xd1, 0xb8, 0xf7, 0x10, 0x00, 0x00, 0xf6, 0x04, 0x25,
      0x08, 0x03, 0xfe, 0x7f, 0x01, 0x75, 0x03, 0x0f, 0x05, 0xc3},
     {3, 5, 8, 2, 2, 1},
     0x2c739c090,
     Error::kOk,
     8,
     {0x4c, 0x8b, 0xd1, 0xb8, 0xf7, 0x10, 0x00, 0x00, 0xe9, 0xfb, 0xff, 0x00, 0x00}},
    {"x64 user32!SetWindowPos",
     CpuMode::kX64,
     0x216a524c0,
     {0xff, 0x25, 0x6a, 0x1d, 0x03, 0x00, 0x90, 0x90},
     {6, 1, 1},
     0x216a424c0,
     Error::kOk,
     6,
     // jmp [rip + disp32] moved 0x10000 lower: the displacement grows by 0x10000.
     {0xff, 0x25, 0x6a, 0x1d, 0x04, 0x00}},
    {"x64 shell32!SHGetFolderPathW",
     CpuMode::kX64,
     0x23bc51c60,
     {0x48, 0x83, 0xec, 0x38, 0x48, 0x8b, 0x44, 0x24, 0x60, 0x48, 0xc7, 0x44, 0x24, 0x20, 0x00,
      0x00, 0x00, 0x00},
     {4, 5, 9},
     0x23bc41c60,
     Error::kOk,
     9,
     {0x48, 0x83, 0xec, 0x38, 0x48, 0x8b, 0x44, 0x24, 0x60, 0xe9, 0xfb, 0xff, 0x00, 0x00}},
    // kernelbase!AreAllAccessesGranted: call [rip + disp32] inside the first five bytes.
    {"x64 kernelbase!AreAllAccessesGranted",
     CpuMode::kX64,
     0x7b06eab0,
     {0x48, 0x83, 0xec, 0x28, 0xff, 0x15, 0xc6, 0x57, 0x06, 0x00, 0x48, 0x83, 0xc4, 0x28, 0xc3},
     {4, 6, 4, 1},
     0x7b08eab0,
     Error::kOk,
     10,
     {0x48, 0x83, 0xec, 0x28, 0xff, 0x15, 0xc6, 0x57, 0x04, 0x00, 0xe9, 0xfb, 0xff, 0xfd, 0xff}},
    // ntdll!LdrSetDefaultDllDirectories: test ecx, ecx; je rel8 (to rel32); test ecx, imm32.
    {"x64 ntdll!LdrSetDefaultDllDirectories",
     CpuMode::kX64,
     0x170035b70,
     {0x85, 0xc9, 0x74, 0x14, 0xf7, 0xc1, 0xff, 0xe1, 0xff, 0xff, 0x75, 0x0c},
     {2, 2, 6, 2},
     0x170025b70,
     Error::kOk,
     10,
     {0x85, 0xc9, 0x0f, 0x84, 0x10, 0x00, 0x01, 0x00, 0xf7, 0xc1, 0xff, 0xe1, 0xff, 0xff, 0xe9,
      0xf7, 0xff, 0x00, 0x00}},
    // ntdll!LdrAccessResource: call rel32 inside the first five bytes.
    {"x64 ntdll!LdrAccessResource",
     CpuMode::kX64,
     0x17004a8f0,
     {0x48, 0x83, 0xec, 0x28, 0xe8, 0x57, 0xf1, 0xff, 0xff, 0x48, 0x83, 0xc4, 0x28, 0xc3},
     {4, 5, 4, 1},
     0x17003a8f0,
     Error::kOk,
     9,
     {0x48, 0x83, 0xec, 0x28, 0xe8, 0x57, 0xf1, 0x00, 0x00, 0xe9, 0xfb, 0xff, 0x00, 0x00}},
    // The same RIP-relative call seen from a trampoline 3 GB away cannot reach its slot.
    {"x64 kernelbase!AreAllAccessesGranted, trampoline out of reach",
     CpuMode::kX64,
     0x7b06eab0,
     {0x48, 0x83, 0xec, 0x28, 0xff, 0x15, 0xc6, 0x57, 0x06, 0x00, 0x48, 0x83, 0xc4, 0x28, 0xc3},
     {4, 6, 4, 1},
     0x7b06eab0 + 0xC0000000ull,
     Error::kDisplacementOutOfRange,
     0,
     {}},
};

TEST(PrologueFixturesTest, DecodedLengthsMatchTheDisassembly) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    std::size_t offset = 0;
    for (const int expected : f.lengths) {
      Instruction instruction;
      ASSERT_EQ(DecodeInstruction(std::span(f.code).subspan(offset), f.mode, instruction),
                Error::kOk)
          << "at offset " << offset;
      EXPECT_EQ(instruction.length, expected) << "at offset " << offset;
      offset += instruction.length;
    }
  }
}

TEST(PrologueFixturesTest, TrampolinesMatchByteForByte) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    RelocatedPrologue prologue;
    ASSERT_EQ(RelocatePrologue(f.code, f.address, f.trampoline, f.mode, prologue), f.relocation);
    if (f.relocation != Error::kOk) continue;
    EXPECT_EQ(prologue.patch_length, f.patch_length);
    EXPECT_EQ(Bytes(prologue.code.begin(), prologue.code.begin() + prologue.code_length),
              f.expected_trampoline);
  }
}

TEST(PrologueFixturesTest, ImportStubsAreRecognised) {
  struct Case {
    const char* name;
    CpuMode mode;
    Bytes code;
    bool import_jump;
    std::int32_t disp32;
  };
  const Case cases[] = {
      {"x86 user32!SetWindowPos: jmp [0x68945184]",
       CpuMode::kX86,
       {0xff, 0x25, 0x84, 0x51, 0x94, 0x68},
       true,
       0x68945184},
      {"x64 user32!SetWindowPos: jmp [rip+0x31d6a]",
       CpuMode::kX64,
       {0xff, 0x25, 0x6a, 0x1d, 0x03, 0x00},
       true,
       0x31d6a},
      {"x64 rex.w jmp [rip+0]", CpuMode::kX64, {0x48, 0xff, 0x25, 0x00, 0x00, 0x00, 0x00}, true, 0},
      {"x64 call [rip+disp]", CpuMode::kX64, {0xff, 0x15, 0xc6, 0x57, 0x06, 0x00}, false, 0x657c6},
      {"x64 jmp [rax]", CpuMode::kX64, {0xff, 0x20}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instruction instruction;
    ASSERT_EQ(DecodeInstruction(c.code, c.mode, instruction), Error::kOk);
    EXPECT_EQ(instruction.is_import_jump, c.import_jump);
    if (instruction.has_disp32_operand) {
      EXPECT_EQ(instruction.disp32, c.disp32);
    }
  }
}

TEST(PrologueFixturesTest, HotPatchAreaOfRealFunctions) {
  struct Case {
    const char* name;
    Bytes before;
    Bytes code;
    bool hot_patchable;
  };
  const Case cases[] = {
      {"kernelbase!ActivateActCtx (int3 padding)",
       {0xcc, 0xcc, 0xcc, 0xcc, 0xcc},
       {0x8b, 0xff, 0x55, 0x8b, 0xec},
       true},
      {"kernel32!ActivateActCtx (nop padding)",
       {0x90, 0x90, 0x90, 0x90, 0x90},
       {0x8b, 0xff, 0x55, 0x8b, 0xec},
       true},
      {"wininet!InternetSetCookieW (no mov edi, edi)",
       {0x00, 0x8d, 0x74, 0x26, 0x00},
       {0x8d, 0x4c, 0x24, 0x04, 0x83},
       false},
      {"mov edi, edi after code, not padding",
       {0xc2, 0x08, 0x00, 0x66, 0x90},
       {0x8b, 0xff, 0x55, 0x8b, 0xec},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasHotPatchArea(std::span<const std::uint8_t, kHotPatchPadLength>(c.before.data(),
                                                                                kHotPatchPadLength),
                              c.code),
              c.hot_patchable);
  }
  // kernelbase!ActivateActCtx at 0x7b027040 sent to 0x20000000: jmp rel32 in the padding, then
  // jmp $-5 over mov edi, edi.
  std::array<std::uint8_t, kHotPatchLength> patch{};
  EncodeHotPatch(0x7b027040, 0x20000000, patch);
  EXPECT_EQ(Bytes(patch.begin(), patch.end()), (Bytes{0xe9, 0xc0, 0x8f, 0xfd, 0xa4, 0xeb, 0xf9}));
}

}  // namespace
}  // namespace hook
