#include "hook/posix/posix_platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>

#include "hook/system_interceptor.h"

namespace hook {
namespace {

constexpr std::uintptr_t kPage = 0x1000;
constexpr std::uintptr_t kStep = 0x100000;  // candidate addresses for near blocks, 1 MB apart
constexpr int kCodeProtection = PROT_READ | PROT_EXEC;

[[nodiscard]] bool Protect(std::uintptr_t address, std::size_t size, int protection) noexcept {
  const std::uintptr_t first = address & ~(kPage - 1);
  const std::uintptr_t end = (address + size + kPage - 1) & ~(kPage - 1);
  return ::mprotect(reinterpret_cast<void*>(first), end - first, protection) == 0;
}

// The protection of the mapping that holds `address`, from /proc/self/maps (qemu answers for
// the emulated process there too).
[[nodiscard]] bool QueryProtection(std::uintptr_t address, int& protection) noexcept {
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return false;
  bool found = false;
  char line[512];
  while (!found && std::fgets(line, sizeof(line), maps) != nullptr) {
    std::uintmax_t begin = 0;
    std::uintmax_t end = 0;
    char perms[5] = {};
    if (std::sscanf(line, "%" SCNxMAX "-%" SCNxMAX " %4s", &begin, &end, perms) != 3) continue;
    if (address < begin || address >= end) continue;
    protection = (perms[0] == 'r' ? PROT_READ : 0) | (perms[1] == 'w' ? PROT_WRITE : 0) |
                 (perms[2] == 'x' ? PROT_EXEC : 0);
    found = true;
  }
  std::fclose(maps);
  return found;
}

[[nodiscard]] std::uintptr_t MapAt(std::uintptr_t hint, std::size_t size) noexcept {
  void* block = ::mmap(reinterpret_cast<void*>(hint), size, PROT_READ | PROT_WRITE | PROT_EXEC,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? 0 : reinterpret_cast<std::uintptr_t>(block);
}

}  // namespace

bool PosixPlatform::IsReadable(std::uintptr_t address, std::size_t size) noexcept {
  if (address + size < address) return false;
  // The kernel (or qemu) checks the buffer of a write: EFAULT means it is not readable.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const ssize_t written = ::write(fds[1], reinterpret_cast<const void*>(address), size);
  ::close(fds[0]);
  ::close(fds[1]);
  return written == static_cast<ssize_t>(size);
}

std::uintptr_t PosixPlatform::AllocateCode(std::uintptr_t hint, std::size_t size) noexcept {
  if (hint == 0 || sizeof(void*) == 4) return MapAt(0, size);
  const std::uintptr_t base = hint & ~(kStep - 1);
  for (std::uintptr_t distance = kStep; distance + size < kNearRange; distance += kStep) {
    for (const std::uintptr_t hint : {base - distance, base + distance}) {
      const std::uintptr_t block = MapAt(hint, size);
      if (block == 0) continue;
      const std::uintptr_t gap = block > hint ? block - hint : hint - block;
      if (gap + size < kNearRange) return block;
      ::munmap(reinterpret_cast<void*>(block), size);
    }
  }
  return 0;
}

void PosixPlatform::FreeCode(std::uintptr_t address, std::size_t size) noexcept {
  ::munmap(reinterpret_cast<void*>(address), size);
}

bool PosixPlatform::MakeWritable(std::uintptr_t address, std::size_t size,
                                 std::uint32_t& previous) noexcept {
  int protection = 0;
  if (!QueryProtection(address, protection)) return false;
  previous = static_cast<std::uint32_t>(protection);
  return Protect(address, size, PROT_READ | PROT_WRITE | PROT_EXEC);
}

bool PosixPlatform::RestoreProtection(std::uintptr_t address, std::size_t size,
                                      std::uint32_t previous) noexcept {
  return Protect(address, size, static_cast<int>(previous));
}

bool PosixPlatform::SealCode(std::uintptr_t address, std::size_t size) noexcept {
  return Protect(address, size, kCodeProtection);
}

void PosixPlatform::FlushInstructionCache(std::uintptr_t address, std::size_t size) noexcept {
  auto* begin = reinterpret_cast<char*>(address);
  __builtin___clear_cache(begin, begin + size);
}

void* PosixPlatform::CurrentThread() noexcept { return reinterpret_cast<void*>(::pthread_self()); }

bool PosixPlatform::IsCurrentThread(void* thread) noexcept { return thread == CurrentThread(); }

bool PosixPlatform::SuspendThread(void*) noexcept { return false; }

void PosixPlatform::ResumeThread(void*) noexcept {}

bool PosixPlatform::GetInstructionPointer(void*, std::uintptr_t&) noexcept { return false; }

bool PosixPlatform::SetInstructionPointer(void*, std::uintptr_t) noexcept { return false; }

Platform& SystemPlatform() noexcept {
  static PosixPlatform platform;
  return platform;
}

Interceptor& SystemInterceptor() noexcept {
  static Interceptor interceptor(SystemPlatform());
  return interceptor;
}

}  // namespace hook
