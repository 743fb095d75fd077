// Exit callbacks, lazily created thread-local slots, locks and clocks.
#include <gtest/gtest.h>
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/win/clock.h"
#include "base/win/command_line.h"
#include "base/win/critical_section.h"
#include "base/win/exit_callback_registry.h"
#include "base/win/lazy_tls_slot.h"
#include "base/win/thread.h"

namespace base {
namespace {

// Points at the running test's call list; Record appends through it with no check, so it must be
// set before any registered callback can run.
std::vector<std::string>* g_calls = nullptr;

// Receives the registry's untyped argument, which here is always a string literal, and appends it,
// so the list's order is the order in which the callbacks ran.
void Record(void* text) { g_calls->push_back(static_cast<const char*>(text)); }

TEST(ExitCallbackRegistryTest, CallbacksRunNewestFirstAndRegistriesStack) {
  std::vector<std::string> calls;
  g_calls = &calls;
  // Registered while no registry exists: neither expected list contains it, so such a call runs
  // nothing.
  ExitCallbackRegistry::RegisterCallback(&Record, const_cast<char*>("ignored: no registry"));
  {
    ExitCallbackRegistry outer;
    ExitCallbackRegistry::RegisterCallback(&Record, const_cast<char*>("outer 1"));
    {
      // While inner lives, registrations go to it and not to outer; destroying it runs only its
      // own two callbacks.
      ExitCallbackRegistry inner;
      ExitCallbackRegistry::RegisterCallback(&Record, const_cast<char*>("inner 1"));
      ExitCallbackRegistry::RegisterCallback(&Record, const_cast<char*>("inner 2"));
    }
    // Newest first: "inner 2" was registered last and ran first.
    EXPECT_EQ(calls, (std::vector<std::string>{"inner 2", "inner 1"}));
    // With inner gone, registrations return to outer, so this one runs when outer is destroyed.
    ExitCallbackRegistry::RegisterCallback(&Record, const_cast<char*>("outer 2"));
  }
  // Outer runs its callbacks newest first: "outer 2", registered after the inner scope, runs
  // before "outer 1".
  EXPECT_EQ(calls, (std::vector<std::string>{"inner 2", "inner 1", "outer 2", "outer 1"}));
  // Cleared because calls goes out of scope when the test returns.
  g_calls = nullptr;
}

TEST(LazyTlsSlotTest, EachThreadHasItsValueAndTheRegistryFreesTheSlot) {
  // Static so that the same slot object is used again after the registry below has freed its slot.
  static LazyTlsSlot slot;
  {
    ExitCallbackRegistry registry;
    int here = 0;
    // This thread's value is set before any worker starts; the workers must still read null.
    slot.Set(&here);
    // Many threads asking for the slot at once see one slot and their own values.
    std::vector<std::unique_ptr<Thread>> threads;
    std::atomic<int> own_values{0};
    for (int i = 0; i < 8; ++i) {
      threads.push_back(std::make_unique<Thread>("tls"));
      ASSERT_TRUE(threads.back()->Start(MessageLoop::Kind::kIo));
    }
    for (auto& thread : threads) {
      // Each task reads null on its fresh thread, stores its own stack address, checks that it
      // reads it back, and clears it before returning, since mine dies with the lambda.
      thread->message_loop()->Post([&] {
        int mine = 0;
        if (slot.Get() == nullptr) {
          slot.Set(&mine);
          if (slot.Get() == &mine) ++own_values;
          slot.Set(nullptr);
        }
      });
    }
    // The count is read right after this, so the test depends on destroying each Thread letting
    // its posted task finish.
    threads.clear();
    // 8 means every worker first read null and then its own address.
    EXPECT_EQ(own_values.load(), 8);
    // The workers' Set calls left the main thread's value alone.
    EXPECT_EQ(slot.Get(), &here);
  }
  // The registry freed the slot: a later use gets a fresh one, empty for this thread.
  EXPECT_EQ(slot.Get(), nullptr);
}

TEST(CriticalSectionTest, GuardsAcrossThreads) {
  CriticalSection lock;
  int counter = 0;
  {
    // The threads live in this inner scope so they are destroyed before counter is read.
    std::vector<std::unique_ptr<Thread>> threads;
    for (int i = 0; i < 4; ++i) {
      threads.push_back(std::make_unique<Thread>("lock"));
      ASSERT_TRUE(threads.back()->Start(MessageLoop::Kind::kIo));
      threads.back()->message_loop()->Post([&] {
        for (int n = 0; n < 10000; ++n) {
          // Works with std::lock_guard because CriticalSection has lock and unlock; 4 threads
          // times 10,000 increments gives 40,000, and any lost increment would show as less.
          std::lock_guard guard(lock);
          ++counter;
        }
      });
    }
  }
  EXPECT_EQ(counter, 40000);
  // Succeeding shows that no guard left the lock held.
  ASSERT_TRUE(lock.try_lock());
  lock.unlock();
}

TEST(ClockTest, TicksAndWallClockMoveForwardTogether) {
  const std::int64_t ticks = TicksNow();
  const std::int64_t wall = WallClockNow();
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  // FILETIME counts 100 ns units; joining its two 32-bit halves and dividing by 10 gives
  // microseconds, e.g. 10,000,000 units become 1,000,000 us, one second.
  const std::int64_t system =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) |
                                now.dwLowDateTime) /
      10;
  EXPECT_LT(std::abs(wall - system), 1'000'000);  // the same epoch: microseconds since 1601
  ::Sleep(20);
  // The 20 ms sleep is 20,000 us; the 19,000 bound leaves one millisecond of timer slack.
  EXPECT_GE(TicksNow() - ticks, 19'000);
  EXPECT_GE(WallClockNow() - wall, 19'000);
}

TEST(CommandLineWinTest, SplitsTheWayWindowsDoes) {
  struct Case {
    const wchar_t* text;
    const char* name;
    std::u16string value;
  };
  // The rows cover leading spaces and a quoted program path, quotes around a whole switch, quotes
  // around only its value, a backslash-escaped quote, and a switch that comes after "--" and so
  // reads as empty.
  const Case cases[] = {
      {LR"(  "C:\Program Files\t.exe"   --channel=5  )", "channel", u"5"},
      {LR"(t.exe "--profilepath=C:\a b\c")", "profilepath", u"C:\\a b\\c"},
      {LR"(t.exe --profilepath="C:\a b")", "profilepath", u"C:\\a b"},
      {LR"(t.exe --x=a\"b)", "x", u"a\"b"},
      {LR"(t.exe "--type=removecacheie" -- --channel=1)", "channel", u""},
  };
  for (const Case& c : cases) {
    // On failure, prints the input line that produced it.
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    EXPECT_EQ(win::ParseWindowsCommandLine(c.text).GetSwitchValue(c.name), c.value);
  }
  const CommandLine quoted = win::ParseWindowsCommandLine(LR"(  "C:\Program Files\t.exe" --a  )");
  EXPECT_EQ(quoted.program(), u"C:\\Program Files\\t.exe");
  // The surrounding spaces are dropped, and the program is quoted again because its path holds a
  // space.
  EXPECT_EQ(quoted.command_line_string(), u"\"C:\\Program Files\\t.exe\" --a");
  // An empty command line still names the program, as CommandLineToArgvW does.
  EXPECT_FALSE(win::ParseWindowsCommandLine(L"").program().empty());
}

}  // namespace
}  // namespace base
