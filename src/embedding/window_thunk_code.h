// Machine code of the per-window procedure thunks, as plain bytes.
//
// A window's procedure is a few bytes of code made for that window: it replaces the first argument
// of the system's call (the window handle) by the address of the window's object and jumps to one
// static procedure, which so receives (object, message, wParam, lParam) without any lookup.
// Building the bytes needs no Windows header, so both forms are checked on every machine.
#ifndef TESSEL_EMBEDDING_WINDOW_THUNK_CODE_H_
#define TESSEL_EMBEDDING_WINDOW_THUNK_CODE_H_

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kX86WindowThunkSize = 13;
inline constexpr std::size_t kX64WindowThunkSize = 22;

// x86 (stdcall: arguments on the stack):
//   C7 44 24 04 <owner>   mov dword [esp+4], owner    the window handle argument becomes the object
//   E9 <rel32>            jmp target                  rel32 = target - (code_address + 13), mod
//   2^32
// code_address is where the 13 bytes will be placed: the jump is relative to it.
[[nodiscard]] std::array<std::uint8_t, kX86WindowThunkSize> MakeX86WindowThunk(
    std::uint32_t code_address, std::uint32_t owner, std::uint32_t target) noexcept;

// x86-64 (Microsoft x64 convention: the first argument in rcx):
//   48 B9 <owner>         mov rcx, owner
//   48 B8 <target>        mov rax, target
//   FF E0                 jmp rax
// Absolute, so it works wherever it is placed; rax is scratch at a call boundary.
[[nodiscard]] std::array<std::uint8_t, kX64WindowThunkSize> MakeX64WindowThunk(
    std::uint64_t owner, std::uint64_t target) noexcept;

#endif  // TESSEL_EMBEDDING_WINDOW_THUNK_CODE_H_
