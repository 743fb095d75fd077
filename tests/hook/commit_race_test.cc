// A thread that calls a function without pause while another attaches and detaches it: the
// commits suspend it, carry it out of the bytes they rewrite, and no call is lost or doubled.
// Runs on Windows (SuspendThread) and on Linux, natively and as i386 code under qemu (signals).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include "base/win/scoped_handle.h"
#endif

#include "hook/transaction.h"
#if !defined(_WIN32)
#include "hook/posix/posix_platform.h"
#endif
#include "tests/hook/code_page.h"
#include "tests/hook/forwarding_platform.h"

namespace hook {
namespace {

using testing::Append;
using testing::CodePage;
using testing::Concat;
using testing::ForwardingPlatform;

// Counts the instruction-pointer moves the commits make.
class WatchingPlatform : public ForwardingPlatform {
 public:
  WatchingPlatform() : ForwardingPlatform(SystemPlatform()) {}
  bool SetInstructionPointer(void* thread, std::uintptr_t ip) noexcept override {
    ++moves;
    return ForwardingPlatform::SetInstructionPointer(thread, ip);
  }
  int moves = 0;
};

using IntFunction = int (*)();

void* g_race_real = nullptr;
std::atomic<std::uint64_t> g_replacement_calls{0};

int RaceReplacement() {
  g_replacement_calls.fetch_add(1, std::memory_order_relaxed);
  void* real = std::atomic_ref<void*>(g_race_real).load();
  return reinterpret_cast<IntFunction>(real)();
}

// int f() { ++*counter; return 42; } behind a prologue of short instructions, three of them
// `pause` (slow by design), so that a thread stopped in the function is mostly stopped inside the
// bytes the patch overwrites.
std::vector<std::uint8_t> SlowPrologueBody(std::uint32_t* counter) {
  const std::vector<std::uint8_t> prologue = {0x53, 0xf3, 0x90, 0xf3, 0x90, 0xf3, 0x90};
  std::vector<std::uint8_t> load;  // push rsi, rdi, r12/ebp; mov rbx/ebx, counter
  std::vector<std::uint8_t> epilogue;
  if (sizeof(void*) == 8) {
    load = {0x56, 0x57, 0x41, 0x54, 0x48, 0xbb};
    Append(load, reinterpret_cast<std::uint64_t>(counter));
    epilogue = {0xf0, 0xff, 0x03, 0x41, 0x5c, 0x5f, 0x5e, 0x5b, 0xb8, 0x2a, 0, 0, 0, 0xc3};
  } else {
    load = {0x56, 0x57, 0x55, 0xbb};
    Append(load, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(counter)));
    epilogue = {0xf0, 0xff, 0x03, 0x5d, 0x5f, 0x5e, 0x5b, 0xb8, 0x2a, 0, 0, 0, 0xc3};
  }
  // lock inc dword [rbx]; pop the saved registers; mov eax, 42; ret
  return Concat({prologue, load, epilogue});
}

struct Spinner {
  std::uintptr_t function = 0;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> calls{0};
  std::atomic<bool> wrong_result{false};
};

void Spin(Spinner* spinner) {
  const auto function = reinterpret_cast<IntFunction>(spinner->function);
  while (!spinner->stop.load(std::memory_order_relaxed)) {
    if (function() != 42) spinner->wrong_result = true;
    spinner->calls.fetch_add(1, std::memory_order_relaxed);
  }
}

// A thread running Spin, with the handle a transaction enlists it by.
class SpinnerThread {
 public:
  explicit SpinnerThread(Spinner& spinner) {
#if defined(_WIN32)
    // A Windows thread handle (std::thread's native handle is a winpthreads id here).
    thread_.Reset(::CreateThread(nullptr, 0, &ThreadMain, &spinner, 0, nullptr));
#else
    thread_ = std::thread(&Spin, &spinner);
    handle_ = reinterpret_cast<void*>(thread_.native_handle());
#endif
  }
  SpinnerThread(const SpinnerThread&) = delete;
  SpinnerThread& operator=(const SpinnerThread&) = delete;
  ~SpinnerThread() { Join(); }

  [[nodiscard]] void* handle() const {
#if defined(_WIN32)
    return thread_.Get();
#else
    return handle_;
#endif
  }
  void Join() {
#if defined(_WIN32)
    if (!thread_) return;
    ::WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
#else
    if (thread_.joinable()) thread_.join();
#endif
  }

 private:
#if defined(_WIN32)
  static DWORD WINAPI ThreadMain(void* spinner) {
    Spin(static_cast<Spinner*>(spinner));
    return 0;
  }
  base::win::ScopedHandle thread_;
#else
  std::thread thread_;
  void* handle_ = nullptr;
#endif
};

void* CurrentThreadHandle() {
#if defined(_WIN32)
  return ::GetCurrentThread();
#else
  return PosixPlatform::CurrentThread();
#endif
}

// (Not `Yield`: windows.h defines a macro of that name.)
void LetOthersRun() { std::this_thread::yield(); }

TEST(CommitRaceTest, ASpinningThreadNeitherCrashesNorLosesACall) {
  constexpr int kRounds = 200;
  WatchingPlatform platform;
  Interceptor interceptor(platform);
  CodePage page(SystemPlatform());
  ASSERT_TRUE(page.ok());
  std::uint32_t body_calls = 0;  // written by the function itself (lock inc)
  Spinner spinner;
  spinner.function = page.Place(SlowPrologueBody(&body_calls));
  const std::vector<std::uint8_t> original(
      reinterpret_cast<const std::uint8_t*>(spinner.function),
      reinterpret_cast<const std::uint8_t*>(spinner.function) + 32);

  SpinnerThread thread(spinner);
  ASSERT_NE(thread.handle(), nullptr);
  while (spinner.calls.load() < 1000) LetOthersRun();

  g_race_real = reinterpret_cast<void*>(spinner.function);
  void* const replacement = reinterpret_cast<void*>(&RaceReplacement);
  for (int round = 0; round < kRounds; ++round) {
    {
      Transaction transaction(interceptor);
      ASSERT_EQ(transaction.UpdateThread(thread.handle()), Error::kOk);
      ASSERT_EQ(transaction.UpdateThread(CurrentThreadHandle()), Error::kOk);
      ASSERT_EQ(transaction.Attach(&g_race_real, replacement), Error::kOk);
      ASSERT_EQ(transaction.Commit(), Error::kOk);
    }
    LetOthersRun();
    {
      Transaction transaction(interceptor);
      ASSERT_EQ(transaction.UpdateThread(thread.handle()), Error::kOk);
      ASSERT_EQ(transaction.Detach(&g_race_real, replacement), Error::kOk);
      ASSERT_EQ(transaction.Commit(), Error::kOk);
    }
  }
  spinner.stop = true;
  thread.Join();

  std::printf(
      "[ race     ] %d attach/detach rounds: %llu calls, %llu through the replacement, "
      "%d instruction-pointer moves\n",
      kRounds, static_cast<unsigned long long>(spinner.calls.load()),
      static_cast<unsigned long long>(g_replacement_calls.load()), platform.moves);
  EXPECT_FALSE(spinner.wrong_result);
  EXPECT_EQ(body_calls, spinner.calls.load()) << "every call ran the function's body once";
  EXPECT_GT(g_replacement_calls.load(), 0u);
  EXPECT_GT(platform.moves, 0) << "the spinning thread was never caught inside the patch";
  EXPECT_EQ(std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(spinner.function),
                                      reinterpret_cast<const std::uint8_t*>(spinner.function) + 32),
            original);
}

}  // namespace
}  // namespace hook
