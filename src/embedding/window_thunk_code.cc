#include "embedding/window_thunk_code.h"

namespace {

template <std::size_t N, class T>
void PutLittleEndian(std::array<std::uint8_t, N>& bytes, std::size_t offset, T value) noexcept {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace

std::array<std::uint8_t, kX86WindowThunkSize> MakeX86WindowThunk(std::uint32_t code_address,
                                                                 std::uint32_t owner,
                                                                 std::uint32_t target) noexcept {
  std::array<std::uint8_t, kX86WindowThunkSize> bytes = {0xC7, 0x44, 0x24, 0x04};
  PutLittleEndian(bytes, 4, owner);
  bytes[8] = 0xE9;
  // Unsigned arithmetic wraps modulo 2^32, exactly as the processor adds the displacement.
  const std::uint32_t rel32 =
      target - (code_address + static_cast<std::uint32_t>(kX86WindowThunkSize));
  PutLittleEndian(bytes, 9, rel32);
  return bytes;
}

std::array<std::uint8_t, kX64WindowThunkSize> MakeX64WindowThunk(std::uint64_t owner,
                                                                 std::uint64_t target) noexcept {
  std::array<std::uint8_t, kX64WindowThunkSize> bytes = {0x48, 0xB9};
  PutLittleEndian(bytes, 2, owner);
  bytes[10] = 0x48;
  bytes[11] = 0xB8;
  PutLittleEndian(bytes, 12, target);
  bytes[20] = 0xFF;
  bytes[21] = 0xE0;
  return bytes;
}
