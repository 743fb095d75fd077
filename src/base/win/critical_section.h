// CriticalSection: the process's lock type, a Win32 critical section with spin count 2000.
// Lockable, so a std::lock_guard holds it for a scope. Re-entrant: the owning thread may take it
// again (the watchdog's callbacks unwatch under the sweep's lock).
#ifndef TESSEL_BASE_WIN_CRITICAL_SECTION_H_
#define TESSEL_BASE_WIN_CRITICAL_SECTION_H_

#include <windows.h>

namespace base {

class CriticalSection {
 public:
  static constexpr DWORD kSpinCount = 2000;

  CriticalSection() noexcept { ::InitializeCriticalSectionAndSpinCount(&section_, kSpinCount); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  ~CriticalSection() { ::DeleteCriticalSection(&section_); }

  void lock() noexcept { ::EnterCriticalSection(&section_); }
  void unlock() noexcept { ::LeaveCriticalSection(&section_); }
  [[nodiscard]] bool try_lock() noexcept { return ::TryEnterCriticalSection(&section_) != FALSE; }

 private:
  CRITICAL_SECTION section_;
};

}  // namespace base

#endif  // TESSEL_BASE_WIN_CRITICAL_SECTION_H_
