#include "hook/posix/posix_platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <mutex>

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

// Linux has no call that suspends another thread; a signal does it. The thread's handler
// publishes the context the kernel (or qemu) saved for it and waits until it is resumed; a changed
// instruction pointer in that context takes effect when the handler returns.
constexpr int kSuspendSignal = SIGUSR2;
constexpr auto kSuspendTimeout = std::chrono::seconds(30);

struct SuspendSlot {
  std::atomic<std::uintptr_t> owner{0};  // the suspended thread, 0 while free
  std::atomic<ucontext_t*> context{nullptr};
  std::atomic<bool> resume{false};
};
SuspendSlot g_suspend_slots[16];

void OnSuspendSignal(int, siginfo_t*, void* context) {
  const int saved_errno = errno;
  const auto self = static_cast<std::uintptr_t>(::pthread_self());
  for (SuspendSlot& slot : g_suspend_slots) {
    if (slot.owner.load(std::memory_order_acquire) != self) continue;
    slot.context.store(static_cast<ucontext_t*>(context), std::memory_order_release);
    while (!slot.resume.load(std::memory_order_acquire)) ::sched_yield();
    slot.context.store(nullptr, std::memory_order_release);
    break;
  }
  errno = saved_errno;
}

[[nodiscard]] bool InstallSuspendHandler() noexcept {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] {
    struct sigaction action = {};
    action.sa_sigaction = &OnSuspendSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    installed = ::sigaction(kSuspendSignal, &action, nullptr) == 0;
  });
  return installed;
}

[[nodiscard]] std::uintptr_t ThreadId(void* thread) noexcept {
  return reinterpret_cast<std::uintptr_t>(thread);
}

[[nodiscard]] SuspendSlot* FindSlot(void* thread) noexcept {
  for (SuspendSlot& slot : g_suspend_slots) {
    if (slot.owner.load(std::memory_order_acquire) == ThreadId(thread)) return &slot;
  }
  return nullptr;
}

[[nodiscard]] greg_t& InstructionPointerOf(ucontext_t& context) noexcept {
#if defined(__x86_64__)
  return context.uc_mcontext.gregs[REG_RIP];
#else
  return context.uc_mcontext.gregs[REG_EIP];
#endif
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
  // What is patched is code, so executable. qemu-user can list a page whose code it has
  // translated without its x flag; restoring that would leave the code unable to run.
  previous = static_cast<std::uint32_t>(protection | kCodeProtection);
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

bool PosixPlatform::SuspendThread(void* thread) noexcept {
  if (!InstallSuspendHandler() || thread == nullptr || FindSlot(thread) != nullptr) return false;
  SuspendSlot* slot = nullptr;
  for (SuspendSlot& candidate : g_suspend_slots) {
    std::uintptr_t free = 0;
    if (candidate.owner.compare_exchange_strong(free, ThreadId(thread))) {
      slot = &candidate;
      break;
    }
  }
  if (slot == nullptr) return false;
  slot->resume.store(false);
  if (::pthread_kill(reinterpret_cast<pthread_t>(thread), kSuspendSignal) != 0) {
    slot->owner.store(0);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kSuspendTimeout;
  while (slot->context.load(std::memory_order_acquire) == nullptr) {
    if (std::chrono::steady_clock::now() > deadline) {
      // The signal is blocked there; when it arrives, the handler finds no slot and returns.
      slot->resume.store(true);
      slot->owner.store(0);
      return false;
    }
    ::sched_yield();
  }
  return true;
}

void PosixPlatform::ResumeThread(void* thread) noexcept {
  SuspendSlot* slot = FindSlot(thread);
  if (slot == nullptr) return;
  slot->resume.store(true, std::memory_order_release);
  while (slot->context.load(std::memory_order_acquire) != nullptr) ::sched_yield();
  slot->owner.store(0, std::memory_order_release);
}

bool PosixPlatform::GetInstructionPointer(void* thread, std::uintptr_t& ip) noexcept {
  SuspendSlot* slot = FindSlot(thread);
  ucontext_t* context = slot != nullptr ? slot->context.load() : nullptr;
  if (context == nullptr) return false;
  ip = static_cast<std::uintptr_t>(InstructionPointerOf(*context));
  return true;
}

bool PosixPlatform::SetInstructionPointer(void* thread, std::uintptr_t ip) noexcept {
  SuspendSlot* slot = FindSlot(thread);
  ucontext_t* context = slot != nullptr ? slot->context.load() : nullptr;
  if (context == nullptr) return false;
  InstructionPointerOf(*context) = static_cast<greg_t>(ip);
  return true;
}

Platform& SystemPlatform() noexcept {
  static PosixPlatform platform;
  return platform;
}

Interceptor& SystemInterceptor() noexcept {
  // Never destroyed: its trampolines must outlive every call through them, also those that
  // other threads and exit-time code make while static objects are torn down.
  static Interceptor* const interceptor = new Interceptor(SystemPlatform());
  return *interceptor;
}

}  // namespace hook
