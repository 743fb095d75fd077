// A Windows critical section owned by its object, usable with std::lock_guard. Re-entrant on the
// owning thread, which the watchdog relies on (its callbacks unwatch under the sweep's lock).
#ifndef TESSEL_EMBEDDING_CRITICAL_SECTION_H_
#define TESSEL_EMBEDDING_CRITICAL_SECTION_H_

#include <windows.h>

namespace embedding {

class CriticalSection {
 public:
  static constexpr DWORD kSpinCount = 2000;

  CriticalSection() noexcept { ::InitializeCriticalSectionAndSpinCount(&section_, kSpinCount); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  ~CriticalSection() { ::DeleteCriticalSection(&section_); }

  void lock() noexcept { ::EnterCriticalSection(&section_); }
  void unlock() noexcept { ::LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

}  // namespace embedding

#endif  // TESSEL_EMBEDDING_CRITICAL_SECTION_H_
