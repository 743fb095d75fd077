// The process's window-procedure thunks, pooled.
//
// A window of class "Container" calls its object through a slot of code made for it. Slots come
// from 64 KiB regions (one allocation-granularity block each) of 2,048 slots: a region's code pages
// are written once, with every slot, and are execute-read from then on; each slot reads its
// object and procedure from two cells on the region's read-write data pages. No page is ever
// writable and executable at once, and forty thousand windows take 20 regions, not forty thousand
// blocks of address space. The process's pool keeps its regions for the life of the process: a
// given-back slot's code stays valid and calls nothing, even if a stray message still reaches it.
#ifndef TESSEL_EMBEDDING_WIN_WINDOW_THUNK_POOL_H_
#define TESSEL_EMBEDDING_WIN_WINDOW_THUNK_POOL_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/win/critical_section.h"
#include "embedding/win/window_thunk.h"

class WindowThunkPool {
 public:
  // The procedure a free slot jumps to: does nothing and returns 0, whatever it is given.
  static LRESULT CALLBACK VacantProcedure(void* owner, UINT message, WPARAM wparam,
                                          LPARAM lparam) noexcept;

  // The one pool of the process, never destroyed.
  [[nodiscard]] static WindowThunkPool& Instance() noexcept;

  WindowThunkPool() noexcept = default;
  WindowThunkPool(const WindowThunkPool&) = delete;
  WindowThunkPool& operator=(const WindowThunkPool&) = delete;
  // Frees the regions: every slot must have been given back (only the tests' own pools end).
  ~WindowThunkPool();

  // A slot whose code, called as a window procedure, calls target(owner, message, wParam,
  // lParam). Empty when no region can be added (out of address space).
  [[nodiscard]] WindowThunk Acquire(void* owner, const void* target) noexcept;

  [[nodiscard]] std::size_t region_count() const noexcept;

 private:
  friend class WindowThunk;

  // Back on the free list; its cells point at VacantProcedure before the lock is released.
  void Release(std::uintptr_t code) noexcept;
  // Allocates, writes and seals one region and puts all its slots on the free list.
  [[nodiscard]] bool AddRegion() noexcept;

  mutable base::CriticalSection lock_;
  std::uintptr_t free_ = 0;  // code address of the first free slot; each free owner cell links on
  std::vector<void*> regions_;
};

#endif  // TESSEL_EMBEDDING_WIN_WINDOW_THUNK_POOL_H_
