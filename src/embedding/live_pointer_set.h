// The addresses of objects that are alive in this process, for checking pointers that arrive in
// window messages.
//
// Any process on the desktop can post to a top-level window, so a pointer taken from wParam or
// lParam is only a number until this set says an object of ours lives there. Lookups compare
// values only and never read through the candidate.
#ifndef TESSEL_EMBEDDING_LIVE_POINTER_SET_H_
#define TESSEL_EMBEDDING_LIVE_POINTER_SET_H_

#include <cstdint>
#include <mutex>
#include <set>

class LivePointerSet {
 public:
  void Insert(const void* object);
  void Erase(const void* object) noexcept;
  [[nodiscard]] bool Contains(std::uintptr_t value) const noexcept;

 private:
  mutable std::mutex mutex_;
  std::set<std::uintptr_t> live_;
};

#endif  // TESSEL_EMBEDDING_LIVE_POINTER_SET_H_
