#include "embedding/thread_watch_table.h"

bool ThreadWatchTable::Watch(std::uint32_t key, void* thread, ExpireCallback on_expire,
                             void* owner) noexcept {
  if (key == 0 || count_ >= kCapacity) return false;
  Entry& entry = entries_[count_];
  // A sweep in progress (this is its callback) has already passed the new entry's stamp: the entry
  // is first examined by the next sweep, so it always gets its whole budget.
  entry = Entry{key, thread, kBudgetMs, on_expire, owner, next_serial_++, sweeps_};
  ++count_;
  return true;
}

bool ThreadWatchTable::Unwatch(std::uint32_t key, void* thread) noexcept {
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].key == key && entries_[i].thread == thread) {
      RemoveAt(i);
      return true;
    }
  }
  return false;
}

void ThreadWatchTable::Sweep(std::int32_t elapsed_ms, EndThreadIfRunning end_thread) {
  const std::uint64_t sweep = ++sweeps_;
  int i = 0;
  while (i < count_) {
    Entry& entry = entries_[i];
    if (entry.key == 0 || entry.last_sweep == sweep) {
      ++i;
      continue;
    }
    entry.last_sweep = sweep;
    if (entry.remaining_ms > 0) {
      entry.remaining_ms -= elapsed_ms;
      if (entry.remaining_ms > 0) {
        ++i;
        continue;
      }
    }
    const Entry expired = entry;
    if (end_thread(expired.thread) && expired.on_expire != nullptr) {
      try {
        expired.on_expire(expired.owner);
      } catch (...) {
        // The owner's clean-up failing must not stop the watchdog.
      }
    }
    // The callback may have unwatched this entry (the usual case) or edited others: find it again.
    if (const int at = FindSerial(expired.serial); at >= 0) RemoveAt(at);
    // Entries may have moved; the stamps tell which ones this sweep has already examined.
    i = 0;
  }
}

void ThreadWatchTable::RemoveAt(int index) noexcept {
  for (int i = index; i + 1 < count_; ++i) entries_[i] = entries_[i + 1];
  entries_[count_ - 1] = Entry{};
  --count_;
}

int ThreadWatchTable::FindSerial(std::uint64_t serial) const noexcept {
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].serial == serial) return i;
  }
  return -1;
}
