// LazyTlsSlot: a thread-local pointer whose system slot is allocated by the first thread that
// needs it (others wait for it), and freed by the process's ExitCallbackRegistry.
//
//   constinit base::LazyTlsSlot g_current_loop;
//   g_current_loop.Set(this);
#ifndef TESSEL_BASE_WIN_LAZY_TLS_SLOT_H_
#define TESSEL_BASE_WIN_LAZY_TLS_SLOT_H_

#include <windows.h>

#include <atomic>

namespace base {

class LazyTlsSlot {
 public:
  constexpr LazyTlsSlot() noexcept = default;
  LazyTlsSlot(const LazyTlsSlot&) = delete;
  LazyTlsSlot& operator=(const LazyTlsSlot&) = delete;

  // The calling thread's value; null until it sets one.
  [[nodiscard]] void* Get() noexcept;
  // A value that cannot be stored stops the process ("Failed to TlsSetValue().").
  void Set(void* value) noexcept;

 private:
  enum State : int { kNone = 0, kCreating = 1, kCreated = 2 };

  DWORD Slot() noexcept;
  static void Free(void* self) noexcept;

  std::atomic<int> state_{kNone};
  DWORD slot_ = TLS_OUT_OF_INDEXES;
};

}  // namespace base

#endif  // TESSEL_BASE_WIN_LAZY_TLS_SLOT_H_
