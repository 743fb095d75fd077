// A thread that calls a function without pause while other threads attach and detach it: the
// commits suspend it, carry it out of the bytes they rewrite, and no call is lost or doubled.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "hook/transaction.h"
#include "tests/hook/code_page.h"
#include "tests/hook/forwarding_platform.h"

namespace hook {
namespace {

using testing::Append;
using testing::CodePage;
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

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};
using ScopedThread = std::unique_ptr<void, HandleCloser>;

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
  std::vector<std::uint8_t> code = prologue;  // push rbx; pause; pause; pause
  if (sizeof(void*) == 8) {
    code.insert(code.end(), {0x56, 0x57, 0x41, 0x54, 0x48, 0xbb});  // push rsi, rdi, r12; mov rbx,
    Append(code, reinterpret_cast<std::uint64_t>(counter));
    code.insert(code.end(), {0xf0, 0xff, 0x03,        // lock inc dword [rbx]
                             0x41, 0x5c, 0x5f, 0x5e,  // pop r12, rdi, rsi
                             0x5b, 0xb8, 0x2a, 0, 0, 0, 0xc3});
  } else {
    code.insert(code.end(), {0x56, 0x57, 0x55, 0xbb});  // push esi, edi, ebp; mov ebx,
    Append(code, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(counter)));
    code.insert(code.end(), {0xf0, 0xff, 0x03, 0x5d, 0x5f, 0x5e, 0x5b, 0xb8, 0x2a, 0, 0, 0, 0xc3});
  }
  return code;
}

struct Spinner {
  std::uintptr_t function = 0;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> calls{0};
  std::atomic<bool> wrong_result{false};
};

DWORD WINAPI Spin(void* parameter) {
  auto* spinner = static_cast<Spinner*>(parameter);
  const auto function = reinterpret_cast<IntFunction>(spinner->function);
  while (!spinner->stop.load(std::memory_order_relaxed)) {
    if (function() != 42) spinner->wrong_result = true;
    spinner->calls.fetch_add(1, std::memory_order_relaxed);
  }
  return 0;
}

TEST(CommitRaceTest, ASpinningThreadNeitherCrashesNorLosesACall) {
  constexpr int kRounds = 500;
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

  ScopedThread thread(::CreateThread(nullptr, 0, &Spin, &spinner, 0, nullptr));
  ASSERT_TRUE(thread);
  while (spinner.calls.load() < 1000) ::Sleep(0);

  g_race_real = reinterpret_cast<void*>(spinner.function);
  void* const replacement = reinterpret_cast<void*>(&RaceReplacement);
  for (int round = 0; round < kRounds; ++round) {
    {
      Transaction transaction(interceptor);
      ASSERT_EQ(transaction.UpdateThread(thread.get()), Error::kOk);
      ASSERT_EQ(transaction.UpdateThread(::GetCurrentThread()), Error::kOk);
      ASSERT_EQ(transaction.Attach(&g_race_real, replacement), Error::kOk);
      ASSERT_EQ(transaction.Commit(), Error::kOk);
    }
    ::Sleep(0);
    {
      Transaction transaction(interceptor);
      ASSERT_EQ(transaction.UpdateThread(thread.get()), Error::kOk);
      ASSERT_EQ(transaction.Detach(&g_race_real, replacement), Error::kOk);
      ASSERT_EQ(transaction.Commit(), Error::kOk);
    }
  }
  spinner.stop = true;
  ASSERT_EQ(::WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);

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
