// The pooled window-procedure thunks: what a slot calls, what its pages allow, how much address
// space many windows take, and what a slot does once it is given back.
#include "embedding/win/window_thunk_pool.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <barrier>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Call {
  void* owner = nullptr;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};
thread_local Call t_call;

LRESULT CALLBACK RecordingTarget(void* owner, UINT message, WPARAM wparam, LPARAM lparam) {
  t_call = {owner, message, wparam, lparam};
  return reinterpret_cast<LRESULT>(owner) ^ 0x5A;
}

const void* Target() { return reinterpret_cast<const void*>(&RecordingTarget); }

DWORD ProtectionAt(std::uintptr_t address) {
  MEMORY_BASIC_INFORMATION info = {};
  if (::VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof(info)) == 0) return 0;
  return info.Protect;
}

std::uintptr_t AllocationBaseOf(std::uintptr_t address) {
  MEMORY_BASIC_INFORMATION info = {};
  if (::VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof(info)) == 0) return 0;
  return reinterpret_cast<std::uintptr_t>(info.AllocationBase);
}

TEST(WindowThunkPoolTest, ASlotCallsItsTargetWithTheOwnerInPlaceOfTheWindow) {
  WindowThunkPool pool;
  int owners[3] = {};
  std::vector<WindowThunk> thunks;
  for (int& owner : owners) thunks.push_back(pool.Acquire(&owner, Target()));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(thunks[i]);
    const LRESULT result =
        thunks[i].procedure()(reinterpret_cast<HWND>(0x10E2), WM_USER + 7, 0xFEED, -9);
    EXPECT_EQ(result, reinterpret_cast<LRESULT>(&owners[i]) ^ 0x5A);
    EXPECT_EQ(t_call.owner, &owners[i]);
    EXPECT_EQ(t_call.message, UINT{WM_USER + 7});
    EXPECT_EQ(t_call.wparam, WPARAM{0xFEED});
    EXPECT_EQ(t_call.lparam, LPARAM{-9});
  }
}

// No page of a region is writable and executable: code is execute-read, cells read-write.
TEST(WindowThunkPoolTest, CodeIsExecuteReadAndCellsAreNeverExecutable) {
  WindowThunkPool pool;
  int owner = 0;
  const WindowThunk thunk = pool.Acquire(&owner, Target());
  ASSERT_TRUE(thunk);
  const std::uintptr_t region = AllocationBaseOf(thunk.address());
  ASSERT_NE(region, 0u);
  for (std::uintptr_t page = region; page < region + 64 * 1024; page += 4096) {
    SCOPED_TRACE(page - region);
    const DWORD expected = page - region < 32 * 1024 ? PAGE_EXECUTE_READ : PAGE_READWRITE;
    EXPECT_EQ(ProtectionAt(page), expected);
  }
}

// Forty thousand windows' thunks (more than one 64 KiB block each would let a 32-bit process
// have) fit in 20 blocks of address space.
TEST(WindowThunkPoolTest, FortyThousandThunksTakeTwentyRegions) {
  WindowThunkPool pool;
  int owner = 0;
  std::vector<WindowThunk> thunks;
  thunks.reserve(40000);
  std::set<std::uintptr_t> bases;
  std::set<std::uintptr_t> codes;
  for (int i = 0; i < 40000; ++i) {
    thunks.push_back(pool.Acquire(&owner, Target()));
    ASSERT_TRUE(thunks.back());
    codes.insert(thunks.back().address());
  }
  for (std::size_t i = 0; i < thunks.size(); i += 1000) {
    bases.insert(AllocationBaseOf(thunks[i].address()));
  }
  EXPECT_EQ(codes.size(), thunks.size()) << "no slot is handed out twice";
  EXPECT_EQ(pool.region_count(), 20u);
  EXPECT_LE(bases.size(), 20u);
}

// A slot given back calls nothing of its former owner, and is handed out again before any new
// region is made.
TEST(WindowThunkPoolTest, AReleasedSlotIsVacantThenReused) {
  WindowThunkPool pool;
  int first = 0;
  int second = 0;
  WindowThunk thunk = pool.Acquire(&first, Target());
  ASSERT_TRUE(thunk);
  const WNDPROC stale = thunk.procedure();
  thunk.Reset();
  t_call = {};
  EXPECT_EQ(stale(reinterpret_cast<HWND>(0x10E2), WM_PAINT, 1, 2), 0);
  EXPECT_EQ(t_call.owner, nullptr) << "the target was not called";

  const WindowThunk again = pool.Acquire(&second, Target());
  EXPECT_EQ(again.procedure(), stale);
  EXPECT_EQ(pool.region_count(), 1u);
  again.procedure()(nullptr, WM_NULL, 0, 0);
  EXPECT_EQ(t_call.owner, &second);
}

TEST(WindowThunkPoolTest, MovingHandsTheSlotOver) {
  WindowThunkPool pool;
  int owner = 0;
  WindowThunk a = pool.Acquire(&owner, Target());
  const std::uintptr_t code = a.address();
  WindowThunk b = std::move(a);
  EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): a moved-from owner is empty
  EXPECT_EQ(b.address(), code);
  b.procedure()(nullptr, WM_NULL, 0, 0);
  EXPECT_EQ(t_call.owner, &owner);
}

// Windows are created on many control threads at once: no slot may go to two of them.
TEST(WindowThunkPoolTest, ThreadsTakingAndGivingBackSlotsNeverShareOne) {
  WindowThunkPool pool;
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  std::barrier start(kThreads);
  std::vector<int> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      int owners[16] = {};
      for (int round = 0; round < kRounds; ++round) {
        std::vector<WindowThunk> held;
        for (int& owner : owners) held.push_back(pool.Acquire(&owner, Target()));
        for (int i = 0; i < 16; ++i) {
          held[i].procedure()(nullptr, WM_NULL, 0, 0);
          if (t_call.owner != &owners[i]) ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  EXPECT_EQ(pool.region_count(), 1u);
}

}  // namespace
