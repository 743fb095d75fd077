#include "tests/support/process_figures.h"

#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include <optional>
#include <vector>

#include "base/win/system_information.h"

namespace test_support {
namespace {

// Counted from the system handle table: Wine leaves a process's own handle count empty in some
// answers.
std::int64_t HandlesInSystemTable() {
  const std::optional<std::vector<HANDLE>> handles =
      base::win::HandlesOfProcess(::GetCurrentProcessId());
  return handles ? static_cast<std::int64_t>(handles->size()) : -1;
}

std::int64_t HeapBytesInUse() {
  std::vector<HANDLE> heaps(::GetProcessHeaps(0, nullptr) + 8);
  const DWORD count = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (count == 0 || count > heaps.size()) return -1;
  std::int64_t total = 0;
  for (DWORD i = 0; i < count; ++i) {
    // Locked, so that no other thread changes the heap while it is walked.
    if (!::HeapLock(heaps[i])) return -1;
    PROCESS_HEAP_ENTRY entry = {};
    while (::HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    ::HeapUnlock(heaps[i]);
  }
  return total;
}

}  // namespace

ProcessFigures MeasureProcess() {
  ProcessFigures figures;
  DWORD handles = 0;
  if (::GetProcessHandleCount(::GetCurrentProcess(), &handles) && handles != 0) {
    figures.handles = handles;
  } else {
    figures.handles = HandlesInSystemTable();
  }
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  if (::GetProcessMemoryInfo(::GetCurrentProcess(),
                             reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof(counters))) {
    const SIZE_T bytes =
        counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    figures.private_bytes = static_cast<std::int64_t>(bytes);
  }
  figures.heap_bytes = HeapBytesInUse();
  return figures;
}

}  // namespace test_support
