// A set of interceptions made or undone together. Begin by constructing one, enlist the threads
// that may be running the functions, attach or detach, then commit: until the commit nothing in
// the process changes, and a commit changes everything or nothing.
//
//   void* real = reinterpret_cast<void*>(&::SetWindowPos);
//   hook::Transaction transaction;
//   transaction.UpdateThread(::GetCurrentThread());
//   transaction.Attach(&real, reinterpret_cast<void*>(&MySetWindowPos));
//   transaction.Commit();  // every call of SetWindowPos now reaches MySetWindowPos; `real`
//                          // holds a trampoline that behaves as the unpatched function
#ifndef TESSEL_HOOK_TRANSACTION_H_
#define TESSEL_HOOK_TRANSACTION_H_

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "hook/error.h"
#include "hook/interceptor.h"
#include "hook/patch_record.h"
#include "hook/system_interceptor.h"

namespace hook {

class Transaction {
 public:
  // Begins a transaction; waits while another thread's transaction is open. A second transaction
  // begun on a thread whose first is still open is closed from the start (kNoTransaction).
  explicit Transaction(Interceptor& interceptor = SystemInterceptor()) noexcept;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();  // aborts what was not committed

  // Enlists a thread (a handle that stays open until the commit). Other threads than the calling
  // one are suspended during the commit and moved out of the bytes the commit rewrites.
  [[nodiscard]] Error UpdateThread(void* thread) noexcept;
  // After the commit every call of the function *real points to reaches `replacement`, and *real
  // holds a trampoline that behaves as the unpatched function. An import stub (`jmp [slot]`) is
  // followed to its function. A refused attach leaves the function as it is.
  [[nodiscard]] Error Attach(void** real, void* replacement) noexcept;
  // Undoes the attach that left *real holding its trampoline: the function's bytes are restored
  // and *real gets back the value it had before the attach.
  [[nodiscard]] Error Detach(void** real, void* replacement) noexcept;
  // Applies every accepted attach and detach. On failure nothing is changed.
  [[nodiscard]] Error Commit() noexcept;
  void Abort() noexcept;

 private:
  struct Operation {
    bool attach = true;
    void** pointer = nullptr;
    PatchRecord record;
    std::uint32_t previous_protection = 0;
  };

  [[nodiscard]] Error CheckOpen() const noexcept;
  [[nodiscard]] Error ResolveFunction(std::uintptr_t& function) noexcept;
  [[nodiscard]] std::span<const std::uint8_t> ReadableCode(std::uintptr_t function) noexcept;
  [[nodiscard]] Error PrepareTrampoline(std::uintptr_t function, PatchRecord& record) noexcept;
  [[nodiscard]] Error ProbeWritable(const PatchRecord& record) noexcept;
  [[nodiscard]] Error AddOperation(Operation&& operation) noexcept;
  [[nodiscard]] Error MoveThreads(std::span<void* const> threads,
                                  std::span<std::uintptr_t> ips) noexcept;
  void RestoreProtections(std::size_t count) noexcept;
  void Close() noexcept;

  Interceptor& interceptor_;
  std::unique_lock<std::mutex> lock_;
  bool open_ = false;
  std::vector<Operation> operations_;
  std::vector<void*> threads_;
};

}  // namespace hook

#endif  // TESSEL_HOOK_TRANSACTION_H_
