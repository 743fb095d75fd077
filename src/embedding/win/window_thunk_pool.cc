/*
 * Hands out and takes back window-procedure slots from executable regions made on demand. Acquire
 * pops a free list threaded through the slots' owner cells and writes the owner and target, adding
 * a region when the list is empty. Release writes the link and VacantProcedure back and pushes the
 * slot. Every list change and cell write happens under lock_.
 */
#include "embedding/win/window_thunk_pool.h"

#include <mutex>
#include <new>
#include <span>
#include <utility>

#include "embedding/window_thunk_code.h"

#if !defined(__i386__) && !defined(__x86_64__)
#error "Window thunks exist for x86 and x86-64 only."
#endif

namespace {

#if defined(__i386__)
// The instruction set the region code is generated for, fixed by the build.
constexpr ThunkMachine kMachine = ThunkMachine::kX86;
#else
constexpr ThunkMachine kMachine = ThunkMachine::kX64;
#endif

// A slot's owner cell, on the data half of its region (regions are allocation-granularity
// aligned); its target cell follows it at the offset the generated code reads.
std::uintptr_t* OwnerCellOf(std::uintptr_t code) noexcept {
  // Rounds down to the region base, which needs power-of-two-aligned regions. For code = region +
  // 3 * kWindowThunkSlotSize the slot is 3, and its owner cell is region +
  // kWindowThunkCodeAreaSize + 3 * kWindowThunkCellsSize.
  const std::uintptr_t region = code & ~(std::uintptr_t{kWindowThunkRegionSize} - 1);
  const std::uintptr_t slot = (code - region) / kWindowThunkSlotSize;
  return reinterpret_cast<std::uintptr_t*>(region + kWindowThunkCodeAreaSize +
                                           slot * kWindowThunkCellsSize);
}

void SetCells(std::uintptr_t code, std::uintptr_t owner, std::uintptr_t target) noexcept {
  std::uintptr_t* const owner_cell = OwnerCellOf(code);
  owner_cell[0] = owner;
  // Half a cell block past the owner cell, where WriteWindowThunkCodeArea aims the slot's target
  // read.
  owner_cell[kWindowThunkCellsSize / 2 / sizeof(std::uintptr_t)] = target;
}

std::uintptr_t Vacant() noexcept {
  return reinterpret_cast<std::uintptr_t>(&WindowThunkPool::VacantProcedure);
}

}  // namespace

LRESULT CALLBACK WindowThunkPool::VacantProcedure(void*, UINT, WPARAM, LPARAM) noexcept {
  return 0;
}

WindowThunkPool& WindowThunkPool::Instance() noexcept {
  // Made once, thread-safely, and never deleted, so the destructor does not run for it.
  static WindowThunkPool* const pool = new WindowThunkPool;
  return *pool;
}

WindowThunk WindowThunkPool::Acquire(void* owner, const void* target) noexcept {
  std::lock_guard guard(lock_);
  if (free_ == 0 && !AddRegion()) return WindowThunk();
  // Pops the head: a free slot's owner cell holds the next free slot, read before SetCells
  // overwrites it.
  const std::uintptr_t code = std::exchange(free_, *OwnerCellOf(free_));
  SetCells(code, reinterpret_cast<std::uintptr_t>(owner), reinterpret_cast<std::uintptr_t>(target));
  return WindowThunk(this, code);
}

std::size_t WindowThunkPool::region_count() const noexcept {
  std::lock_guard guard(lock_);
  return regions_.size();
}

WindowThunkPool::~WindowThunkPool() {
  for (void* region : regions_) ::VirtualFree(region, 0, MEM_RELEASE);
}

void WindowThunkPool::Release(std::uintptr_t code) noexcept {
  std::lock_guard guard(lock_);
  // A stray call now reaches VacantProcedure, which ignores the link passed as its owner.
  SetCells(code, free_, Vacant());
  free_ = code;
}

bool WindowThunkPool::AddRegion() noexcept {
  void* memory =
      ::VirtualAlloc(nullptr, kWindowThunkRegionSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory == nullptr) return false;
  const auto region = reinterpret_cast<std::uintptr_t>(memory);
  const std::span<std::uint8_t> code_area(static_cast<std::uint8_t*>(memory),
                                          kWindowThunkCodeAreaSize);
  try {
    // Capacity grows before the region is sealed, so the final push_back cannot throw here; sizes
    // go 0, 8, 24, 56.
    if (regions_.size() == regions_.capacity()) regions_.reserve(regions_.size() * 2 + 8);
  } catch (const std::bad_alloc&) {
    ::VirtualFree(memory, 0, MEM_RELEASE);
    return false;
  }
  DWORD previous = 0;
  // Only the code area turns execute-read; the cells after it stay read-write.
  if (!WriteWindowThunkCodeArea(kMachine, region, code_area) ||
      !::VirtualProtect(memory, kWindowThunkCodeAreaSize, PAGE_EXECUTE_READ, &previous)) {
    ::VirtualFree(memory, 0, MEM_RELEASE);
    return false;
  }
  ::FlushInstructionCache(::GetCurrentProcess(), memory, kWindowThunkCodeAreaSize);
  // Every slot free, linked in address order.
  for (std::size_t slot = kWindowThunkSlotsPerRegion; slot-- > 0;) {
    const std::uintptr_t code = region + slot * kWindowThunkSlotSize;
    SetCells(code, free_, Vacant());
    free_ = code;
  }
  regions_.push_back(memory);
  return true;
}
