// Executable memory for hand-assembled test functions, from the platform the engine uses.
#ifndef TESSEL_TESTS_HOOK_CODE_PAGE_H_
#define TESSEL_TESTS_HOOK_CODE_PAGE_H_

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "hook/platform.h"

namespace hook::testing {

class CodePage {
 public:
  static constexpr std::size_t kSize = 0x10000;

  explicit CodePage(Platform& platform) noexcept
      : platform_(platform), base_(platform.AllocateCode(0, kSize)) {}
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;
  ~CodePage() {
    if (base_ != 0) platform_.FreeCode(base_, kSize);
  }

  [[nodiscard]] bool ok() const noexcept { return base_ != 0; }

  // Copies `code` to the next free place (16-byte aligned, after `gap` bytes of int3) and
  // returns its address.
  std::uintptr_t Place(const std::vector<std::uint8_t>& code, std::size_t gap = 16) noexcept {
    next_ = (next_ + gap + 15) & ~std::size_t{15};
    const std::uintptr_t at = base_ + next_;
    std::memset(reinterpret_cast<void*>(base_ + next_ - gap), 0xCC, gap);
    std::memcpy(reinterpret_cast<void*>(at), code.data(), code.size());
    next_ += code.size();
    platform_.FlushInstructionCache(at, code.size());
    return at;
  }
  // A data word inside the page (reachable by rel32 from its code).
  template <class T>
  T* PlaceData(T value) noexcept {
    next_ = (next_ + 15) & ~std::size_t{15};
    auto* data = reinterpret_cast<T*>(base_ + next_);
    std::memcpy(data, &value, sizeof(T));
    next_ += sizeof(T);
    return data;
  }

 private:
  Platform& platform_;
  std::uintptr_t base_;
  std::size_t next_ = 0;
};

// Appends the little-endian bytes of `value`.
template <class T>
void Append(std::vector<std::uint8_t>& code, T value) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  code.insert(code.end(), bytes, bytes + sizeof(T));
}

inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace hook::testing

#endif  // TESSEL_TESTS_HOOK_CODE_PAGE_H_
