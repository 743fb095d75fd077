/*
 * Keeps addresses as integers in a mutex-guarded set; Contains takes only the number, so checking
 * a value never turns it back into a pointer.
 */
#include "embedding/live_pointer_set.h"

void LivePointerSet::Insert(const void* object) {
  std::lock_guard guard(mutex_);
  live_.insert(reinterpret_cast<std::uintptr_t>(object));
}

void LivePointerSet::Erase(const void* object) noexcept {
  std::lock_guard guard(mutex_);
  live_.erase(reinterpret_cast<std::uintptr_t>(object));
}

bool LivePointerSet::Contains(std::uintptr_t value) const noexcept {
  std::lock_guard guard(mutex_);
  return live_.contains(value);
}
