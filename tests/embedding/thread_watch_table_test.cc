/*
 * Exercises a fixed-size table of watched threads. Watch stores a key, a thread handle, an owner
 * callback and its owner, and each Sweep counts the entries' remaining milliseconds down by the
 * interval it is given. When an entry runs out, Sweep passes the handle to the end-thread
 * function, calls the owner only if that function reports it ended a running thread, and drops the
 * entry. Unwatch removes an entry by key and thread. The fakes record which threads were ended and
 * which owners were told. An owner's callback can edit the table in the middle of a sweep, and the
 * tests check that this neither skips nor repeats an entry.
 */
#include "embedding/thread_watch_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// The step each test passes to Sweep. Every expectation below is written in multiples of it, so
// the tests hold for any interval the table defines.
constexpr std::int32_t kSweep = ThreadWatchTable::kSweepIntervalMs;

// Fake threads: a handle is the address of one of these; end_thread ends it when it runs.
struct FakeThread {
  bool running = true;
  int ended = 0;
};

// Returns false for a null handle or a thread that has already stopped. That is how the table
// learns not to tell the owner about such a thread, and ended counts real ends, so a second end
// would show up.
bool EndFakeThread(void* thread) noexcept {
  auto* fake = static_cast<FakeThread*>(thread);
  if (fake == nullptr || !fake->running) return false;
  fake->running = false;
  ++fake->ended;
  return true;
}

// An owner whose OnControlThreadExit does what the case asks, with the table at hand.
struct FakeOwner {
  explicit FakeOwner(ThreadWatchTable* t, std::function<void(FakeOwner&)> f = nullptr)
      : table(t), on_exit(std::move(f)) {}
  ThreadWatchTable* table;
  std::function<void(FakeOwner&)> on_exit;
  int calls = 0;
};

// The call is counted before the case's action runs, so an action that throws is still counted
// once.
void CallOwner(void* owner) {
  auto* fake = static_cast<FakeOwner*>(owner);
  ++fake->calls;
  if (fake->on_exit) fake->on_exit(*fake);
}

// Lists the keys of the occupied entries, index 0 up to count(), in table order.
std::vector<std::uint32_t> Keys(const ThreadWatchTable& table) {
  std::vector<std::uint32_t> keys;
  for (int i = 0; i < table.count(); ++i) keys.push_back(table.entry(i).key);
  return keys;
}

TEST(ThreadWatchTableTest, ARunningThreadIsEndedOnTheSeventhSweepAndItsOwnerToldOnce) {
  ThreadWatchTable table;
  FakeThread thread;
  FakeOwner owner{&table};
  ASSERT_TRUE(table.Watch(11, &thread, &CallOwner, &owner));
  // remaining_ms starts at 10000 and drops by kSweep on each sweep. The entry must survive six
  // sweeps and be ended, reported and dropped on the seventh, with nothing more happening on the
  // eighth.
  for (int sweep = 1; sweep <= 8; ++sweep) {
    SCOPED_TRACE(sweep);
    table.Sweep(kSweep, &EndFakeThread);
    const bool expired = sweep >= 7;
    EXPECT_EQ(thread.ended, expired ? 1 : 0);
    EXPECT_EQ(owner.calls, expired ? 1 : 0);
    EXPECT_EQ(table.count(), expired ? 0 : 1);
    if (!expired) {
      EXPECT_EQ(table.entry(0).remaining_ms, 10000 - sweep * kSweep);
    }
  }
}

TEST(ThreadWatchTableTest, AThreadThatHasEndedIsDroppedWithoutTellingItsOwner) {
  ThreadWatchTable table;
  FakeThread ended;
  ended.running = false;
  FakeOwner owner{&table};
  ASSERT_TRUE(table.Watch(11, &ended, &CallOwner, &owner));
  // An entry with no handle also expires without its owner being told, because EndFakeThread
  // refuses null.
  ASSERT_TRUE(table.Watch(12, nullptr, &CallOwner, &owner));  // no handle at all
  for (int sweep = 0; sweep < 7; ++sweep) table.Sweep(kSweep, &EndFakeThread);
  EXPECT_EQ(owner.calls, 0);
  EXPECT_EQ(ended.ended, 0);
  EXPECT_EQ(table.count(), 0);
}

TEST(ThreadWatchTableTest, HoldsAtMost256EntriesAndRefusesKeyZero) {
  ThreadWatchTable table;
  // One fake more than the capacity, for the 257th entry that the table refuses.
  FakeThread threads[ThreadWatchTable::kCapacity + 1];
  for (int i = 0; i < ThreadWatchTable::kCapacity; ++i) {
    ASSERT_TRUE(table.Watch(static_cast<std::uint32_t>(i + 1), &threads[i], nullptr, nullptr));
  }
  EXPECT_FALSE(table.Watch(1000, &threads[256], nullptr, nullptr)) << "the 257th";
  EXPECT_EQ(table.count(), 256);
  // Entries fill in watch order, so the last place, 255, holds key 256.
  EXPECT_EQ(table.entry(255).key, 256u);

  // Removing key 5 moves the later entries down one place. The free place is then at the end, and
  // the new entry lands at index 255.
  ASSERT_TRUE(table.Unwatch(5, &threads[4]));
  EXPECT_TRUE(table.Watch(1000, &threads[256], nullptr, nullptr)) << "a place was freed";
  EXPECT_EQ(table.entry(255).key, 1000u);

  ThreadWatchTable empty;
  EXPECT_FALSE(empty.Watch(0, &threads[0], nullptr, nullptr));
  EXPECT_EQ(empty.count(), 0);
}

TEST(ThreadWatchTableTest, UnwatchRemovesTheFirstEntryMatchingKeyAndThreadAndKeepsTheOrder) {
  FakeThread a, b, c;
  struct Case {
    const char* name;
    std::uint32_t key;
    void* thread;
    bool removed;
    std::vector<std::uint32_t> keys_after;
  };
  // The table holds keys 1 (a), 2 (b), 2 (c), 3 (a).
  const Case cases[] = {
      {"first entry", 1, &a, true, {2, 2, 3}},
      {"middle entry, first of two with its key", 2, &b, true, {1, 2, 3}},
      {"second of two with its key", 2, &c, true, {1, 2, 3}},
      {"last entry", 3, &a, true, {1, 2, 2}},
      {"key matches, thread does not", 1, &b, false, {1, 2, 2, 3}},
      {"thread matches, key does not", 4, &a, false, {1, 2, 2, 3}},
      {"key 0 of the free places", 0, nullptr, false, {1, 2, 2, 3}},
  };
  for (const Case& c_ : cases) {
    SCOPED_TRACE(c_.name);
    ThreadWatchTable table;
    ASSERT_TRUE(table.Watch(1, &a, nullptr, nullptr));
    ASSERT_TRUE(table.Watch(2, &b, nullptr, nullptr));
    ASSERT_TRUE(table.Watch(2, &c, nullptr, nullptr));
    ASSERT_TRUE(table.Watch(3, &a, nullptr, nullptr));
    EXPECT_EQ(table.Unwatch(c_.key, c_.thread), c_.removed);
    EXPECT_EQ(Keys(table), c_.keys_after);
    // The vacated place is free again.
    EXPECT_EQ(table.entry(table.count()).key, 0u);
    EXPECT_EQ(table.entry(table.count()).thread, nullptr);
  }
}

// The owner's clean-up runs under the watchdog's lock and may edit the table: each expired entry
// still leaves exactly once, and every other entry is examined exactly once per sweep.
TEST(ThreadWatchTableTest, AnExpiredEntryLeavesOnceWhateverItsOwnerDoesToTheTable) {
  struct Case {
    const char* name;
    std::function<void(FakeOwner&)> on_exit;
    std::vector<std::uint32_t> keys_after;
  };
  // Table: 1 (expires at sweep 7), then 2 and 3, watched after the third sweep.
  FakeThread t1, t2, t3, t4;
  const Case cases[] = {
      {"unwatches its own entry", [&](FakeOwner& o) { o.table->Unwatch(1, &t1); }, {2, 3}},
      {"leaves the table alone", nullptr, {2, 3}},
      {"throws", [](FakeOwner&) { throw std::runtime_error("clean-up failed"); }, {2, 3}},
      {"unwatches itself and a later entry",
       [&](FakeOwner& o) {
         o.table->Unwatch(1, &t1);
         o.table->Unwatch(3, &t3);
       },
       {2}},
      {"unwatches only a later entry", [&](FakeOwner& o) { o.table->Unwatch(2, &t2); }, {3}},
      {"watches a new thread",
       [&](FakeOwner& o) { o.table->Watch(4, &t4, nullptr, nullptr); },
       {2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases' lambdas capture these fakes by reference, so each case resets them instead of
    // making new ones.
    t1 = t2 = t3 = t4 = FakeThread{};
    ThreadWatchTable table;
    FakeOwner owner{&table, c.on_exit};
    ASSERT_TRUE(table.Watch(1, &t1, &CallOwner, &owner));
    // Entry 1 gets three sweeps alone before 2 and 3 arrive. It alone expires on the seventh
    // sweep, while 2 and 3 have had only four.
    for (int sweep = 0; sweep < 3; ++sweep) table.Sweep(kSweep, &EndFakeThread);
    ASSERT_TRUE(table.Watch(2, &t2, nullptr, nullptr));
    ASSERT_TRUE(table.Watch(3, &t3, nullptr, nullptr));
    for (int sweep = 3; sweep < 7; ++sweep) table.Sweep(kSweep, &EndFakeThread);

    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(t1.ended, 1);
    EXPECT_EQ(Keys(table), c.keys_after);
    for (int i = 0; i < table.count(); ++i) {
      SCOPED_TRACE(table.entry(i).key);
      // Watched before the last four sweeps, or during the last one (not yet examined).
      const std::int32_t expected = table.entry(i).key == 4 ? 10000 : 10000 - 4 * kSweep;
      EXPECT_EQ(table.entry(i).remaining_ms, expected);
    }
  }
}

// All three entries expire on the same seventh sweep. The first owner removes its own entry and
// the second. The second owner is never told and its thread never ended, yet the third entry, now
// moved to a lower place, is still handled in that sweep.
TEST(ThreadWatchTableTest, EntriesExpiringTogetherAreEachHandledInTheSameSweep) {
  ThreadWatchTable table;
  FakeThread t1, t2, t3;
  FakeOwner first{&table};
  FakeOwner second{&table};
  FakeOwner third{&table};
  // The first owner's clean-up unwatches the second entry before the sweep reaches it: the second
  // thread is then no longer the watchdog's business.
  first.on_exit = [&](FakeOwner& o) {
    o.table->Unwatch(1, &t1);
    o.table->Unwatch(2, &t2);
  };
  ASSERT_TRUE(table.Watch(1, &t1, &CallOwner, &first));
  ASSERT_TRUE(table.Watch(2, &t2, &CallOwner, &second));
  ASSERT_TRUE(table.Watch(3, &t3, &CallOwner, &third));
  for (int sweep = 0; sweep < 7; ++sweep) table.Sweep(kSweep, &EndFakeThread);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 0);
  EXPECT_EQ(t2.ended, 0);
  EXPECT_EQ(third.calls, 1);
  EXPECT_EQ(t3.ended, 1);
  EXPECT_EQ(table.count(), 0);
}

}  // namespace
