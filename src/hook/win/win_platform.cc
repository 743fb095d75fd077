/*
 * Implements the platform layer on Windows with the virtual memory, protection and thread context
 * APIs, and holds the process-wide platform and interceptor. Readability is judged region by
 * region from VirtualQuery. Code blocks are committed as execute-read-write, then sealed by
 * SealCode or returned to a saved protection. On 64-bit, AllocateCode searches free regions within
 * kNearRange of a hint, downward first and then upward, so that a rel32 jump can link the block
 * with the function.
 */
#include "hook/win/win_platform.h"

#include <windows.h>

#include <algorithm>

#include "hook/system_interceptor.h"

namespace hook {
namespace {

// A guard or no-access bit rules out reading whatever other bits are set.
[[nodiscard]] bool IsReadableProtection(DWORD protect) noexcept {
  if ((protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return false;
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return (protect & kReadable) != 0;
}

struct AddressWindow {
  std::uintptr_t low;
  std::uintptr_t high;  // last address a block may end at
  std::uintptr_t granularity;
};

// Clamps hint ± (kNearRange - size) to the application address range, so that a block starting
// anywhere in the window still ends within reach. The comparisons are written so that neither hint
// - reach nor hint + reach can wrap.
[[nodiscard]] AddressWindow WindowAround(std::uintptr_t hint, std::size_t size) noexcept {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  const auto min_address = reinterpret_cast<std::uintptr_t>(info.lpMinimumApplicationAddress);
  const auto max_address = reinterpret_cast<std::uintptr_t>(info.lpMaximumApplicationAddress);
  const std::uintptr_t reach = kNearRange - size;
  return {hint > min_address + reach ? hint - reach : min_address,
          max_address - hint > reach ? hint + reach : max_address, info.dwAllocationGranularity};
}

// Reserves and commits at exactly this address; VirtualAlloc returns null, and so 0, when the
// range is taken, and callers then try the next candidate.
[[nodiscard]] std::uintptr_t CommitBlock(std::uintptr_t address, std::size_t size) noexcept {
  return reinterpret_cast<std::uintptr_t>(::VirtualAlloc(
      reinterpret_cast<void*>(address), size, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
}

// Only the control registers are read or written, and these include the instruction pointer.
[[nodiscard]] CONTEXT ControlContext() noexcept {
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  return context;
}

}  // namespace

// Checks every region the range touches; an overflowing range, a failed query, or any uncommitted
// or unreadable region gives false. A size of zero gives true.
bool WinPlatform::IsReadable(std::uintptr_t address, std::size_t size) noexcept {
  const std::uintptr_t end = address + size;
  if (end < address) return false;
  while (address < end) {
    MEMORY_BASIC_INFORMATION region{};
    if (::VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof(region)) == 0) {
      return false;
    }
    if (region.State != MEM_COMMIT || !IsReadableProtection(region.Protect)) return false;
    // The next query starts at the following region, so a range over three regions takes three
    // queries.
    address = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
  }
  return true;
}

std::uintptr_t WinPlatform::AllocateCode(std::uintptr_t hint, std::size_t size) noexcept {
  // Without a hint, or in a 32-bit process, the system chooses the address.
  if (hint == 0 || sizeof(void*) == 4) {
    return reinterpret_cast<std::uintptr_t>(
        ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
  }
  const AddressWindow window = WindowAround(hint, size);
  const std::uintptr_t granularity = window.granularity;
  const auto align_down = [&](std::uintptr_t a) { return a & ~(granularity - 1); };
  MEMORY_BASIC_INFORMATION region{};
  const auto query = [&](std::uintptr_t at) {
    return ::VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof(region)) != 0;
  };
  // Below the function first (images tend to be followed by other images, heaps grow upwards):
  // the highest aligned block of each free range.
  for (std::uintptr_t at = align_down(hint); at >= window.low && query(at);) {
    const auto base = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
    const std::uintptr_t end = base + region.RegionSize;
    if (region.State == MEM_FREE && end - base >= size) {
      // Takes the highest granular address in the free range where the whole block fits, but not
      // above at. Example: a free range 0x70000000–0x70100000 with size and granularity 0x10000
      // gives 0x700F0000.
      const std::uintptr_t candidate = std::min(at, align_down(end - size));
      if (candidate >= base && candidate >= window.low) {
        if (const std::uintptr_t block = CommitBlock(candidate, size)) return block;
      }
    }
    // A busy region is skipped from its AllocationBase, so the next query lands below the whole
    // allocation.
    const auto start =
        region.State == MEM_FREE ? base : reinterpret_cast<std::uintptr_t>(region.AllocationBase);
    // Stops before the step below would wrap past zero.
    if (align_down(start) < granularity) break;
    const std::uintptr_t next = align_down(start) - granularity;
    // A step that does not go lower would repeat the same query, so the search ends.
    if (next >= at) break;
    at = next;
  }
  // Then above it: the lowest aligned block of each free range.
  for (std::uintptr_t at = align_down(hint) + granularity; at + size <= window.high && query(at);) {
    const std::uintptr_t end =
        reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    // VirtualQuery reports the region from at's own page, so end - at is the free room starting at
    // at.
    if (region.State == MEM_FREE && end - at >= size) {
      if (const std::uintptr_t block = CommitBlock(at, size)) return block;
    }
    // The next candidate is this region's end rounded up to the granularity.
    const std::uintptr_t next = align_down(end + granularity - 1);
    if (next <= at) break;
    at = next;
  }
  return 0;
}

// With MEM_RELEASE the size must be 0 and the whole reservation is freed, so the size argument is
// not used.
void WinPlatform::FreeCode(std::uintptr_t address, std::size_t) noexcept {
  ::VirtualFree(reinterpret_cast<void*>(address), 0, MEM_RELEASE);
}

bool WinPlatform::MakeWritable(std::uintptr_t address, std::size_t size,
                               std::uint32_t& previous) noexcept {
  DWORD old = 0;
  if (!::VirtualProtect(reinterpret_cast<void*>(address), size, PAGE_EXECUTE_READWRITE, &old)) {
    return false;
  }
  // previous is written only on success, so a caller keeps the value that RestoreProtection will
  // put back.
  previous = old;
  return true;
}

bool WinPlatform::RestoreProtection(std::uintptr_t address, std::size_t size,
                                    std::uint32_t previous) noexcept {
  DWORD old = 0;
  return ::VirtualProtect(reinterpret_cast<void*>(address), size, previous, &old) != FALSE;
}

bool WinPlatform::SealCode(std::uintptr_t address, std::size_t size) noexcept {
  DWORD old = 0;
  return ::VirtualProtect(reinterpret_cast<void*>(address), size, PAGE_EXECUTE_READ, &old) != FALSE;
}

void WinPlatform::FlushInstructionCache(std::uintptr_t address, std::size_t size) noexcept {
  ::FlushInstructionCache(::GetCurrentProcess(), reinterpret_cast<void*>(address), size);
}

bool WinPlatform::IsCurrentThread(void* thread) noexcept {
  // Both the pseudo-handle from GetCurrentThread and a real handle to the calling thread count as
  // the current thread.
  return thread == ::GetCurrentThread() || ::GetThreadId(thread) == ::GetCurrentThreadId();
}

bool WinPlatform::SuspendThread(void* thread) noexcept {
  // SuspendThread returns the previous suspend count, or (DWORD)-1 on failure.
  return ::SuspendThread(thread) != static_cast<DWORD>(-1);
}

void WinPlatform::ResumeThread(void* thread) noexcept { ::ResumeThread(thread); }

bool WinPlatform::GetInstructionPointer(void* thread, std::uintptr_t& ip) noexcept {
  CONTEXT context = ControlContext();
  if (!::GetThreadContext(thread, &context)) return false;
#if defined(_WIN64)
  ip = context.Rip;
#else
  ip = context.Eip;
#endif
  return true;
}

bool WinPlatform::SetInstructionPointer(void* thread, std::uintptr_t ip) noexcept {
  CONTEXT context = ControlContext();
  // The context is read first so that the other control registers are written back unchanged.
  if (!::GetThreadContext(thread, &context)) return false;
#if defined(_WIN64)
  context.Rip = ip;
#else
  context.Eip = static_cast<DWORD>(ip);
#endif
  return ::SetThreadContext(thread, &context) != FALSE;
}

Platform& SystemPlatform() noexcept {
  static WinPlatform platform;
  return platform;
}

Interceptor& SystemInterceptor() noexcept {
  // Never destroyed: its trampolines must outlive every call through them, also those that
  // other threads and exit-time code make while static objects are torn down.
  static Interceptor* const interceptor = new Interceptor(SystemPlatform());
  return *interceptor;
}

}  // namespace hook
