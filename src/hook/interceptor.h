// The interceptions of one address space and the memory their trampolines live in. Transactions
// change it one at a time.
#ifndef TESSEL_HOOK_INTERCEPTOR_H_
#define TESSEL_HOOK_INTERCEPTOR_H_

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "hook/instruction.h"
#include "hook/patch_record.h"
#include "hook/platform.h"
#include "hook/trampoline_pool.h"

namespace hook {

class Interceptor {
 public:
  explicit Interceptor(Platform& platform, CpuMode mode = kNativeCpuMode) noexcept
      : platform_(platform), mode_(mode), pool_(platform, mode) {}
  Interceptor(const Interceptor&) = delete;
  Interceptor& operator=(const Interceptor&) = delete;

 private:
  friend class Transaction;

  Platform& platform_;
  const CpuMode mode_;
  std::mutex mutex_;                    // held by the open transaction
  std::atomic<std::thread::id> owner_;  // the thread whose transaction is open
  TrampolinePool pool_;
  std::vector<PatchRecord> live_;
};

}  // namespace hook

#endif  // TESSEL_HOOK_INTERCEPTOR_H_
