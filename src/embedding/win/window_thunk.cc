/*
 * Gives a thunk's slot back to its pool, emptying the object before the pool sees it.
 */
#include "embedding/win/window_thunk.h"

#include "embedding/win/window_thunk_pool.h"

void WindowThunk::Reset() noexcept {
  const std::uintptr_t code = std::exchange(code_, 0);
  WindowThunkPool* const pool = std::exchange(pool_, nullptr);
  if (code != 0) pool->Release(code);
}
