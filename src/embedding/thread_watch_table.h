// The watch table of the control-thread watchdog, without the thread and the lock around it.
//
// Each entry names a thread that was told to end and the time it has left. Every sweep takes the
// time since the last one off each entry; an entry whose time is up has its thread ended (when it
// is still running) and its owner told, and then leaves the table. The used entries lie together at
// the start of the table, in the order they were added.
//
// Not thread-safe: the caller holds one re-entrant lock around every call. A sweep's callback may
// call Watch and Unwatch on the same table (the owner's clean-up unwatches its own entry).
#ifndef TESSEL_EMBEDDING_THREAD_WATCH_TABLE_H_
#define TESSEL_EMBEDDING_THREAD_WATCH_TABLE_H_

#include <array>
#include <cstdint>

class ThreadWatchTable {
 public:
  static constexpr int kCapacity = 256;
  static constexpr std::int32_t kBudgetMs = 10000;
  static constexpr std::int32_t kSweepIntervalMs = 1500;

  // Told when its thread had to be ended. May throw: the sweep swallows it and goes on.
  using ExpireCallback = void (*)(void* owner);
  // Ends the thread when it is still running (and releases the handle); true when it did.
  using EndThreadIfRunning = bool (*)(void* thread) noexcept;

  struct Entry {
    std::uint32_t key = 0;  // 0: a free place
    void* thread = nullptr;
    std::int32_t remaining_ms = 0;
    ExpireCallback on_expire = nullptr;
    void* owner = nullptr;
    std::uint64_t serial = 0;      // tells entries apart while a callback edits the table
    std::uint64_t last_sweep = 0;  // the sweep that last examined this entry
  };

  // Adds an entry with the full budget at the first free place. False, and nothing added, when the
  // table is full or the key is 0 (no thread has identifier 0, and 0 marks a free place).
  bool Watch(std::uint32_t key, void* thread, ExpireCallback on_expire, void* owner) noexcept;

  // Removes the first entry whose key and thread both match, moving the later ones down. False
  // when there is none.
  bool Unwatch(std::uint32_t key, void* thread) noexcept;

  // One sweep, elapsed_ms after the last. Every entry present when the sweep starts is examined
  // once; entries added meanwhile (by a callback) wait for the next sweep. An expired entry is
  // removed exactly once, whether or not its callback unwatched it. The callback runs only when
  // end_thread ended a running thread; an entry whose thread has already ended is dropped quietly.
  void Sweep(std::int32_t elapsed_ms, EndThreadIfRunning end_thread);

  [[nodiscard]] int count() const noexcept { return count_; }
  [[nodiscard]] const Entry& entry(int index) const noexcept { return entries_[index]; }

 private:
  void RemoveAt(int index) noexcept;
  [[nodiscard]] int FindSerial(std::uint64_t serial) const noexcept;

  std::array<Entry, kCapacity> entries_{};
  int count_ = 0;
  std::uint64_t next_serial_ = 1;
  std::uint64_t sweeps_ = 0;
};

#endif  // TESSEL_EMBEDDING_THREAD_WATCH_TABLE_H_
