/*
 * Keeps one process-wide map from serial key to entry (window, record, owned or lent), guarded by
 * one critical section. Hand and the Loan constructor add entries under a fresh key. TakeIf
 * removes an owned entry and passes ownership to the caller, FindLentIf only looks up a lent one,
 * and the Loan destructor erases its own key. A lookup succeeds only when key, window, ownership
 * kind and record type all match. DropWindow removes every entry of a window and deletes the owned
 * records.
 */
#include "hosting_window/window_record_registry.h"

#include <map>
#include <mutex>

#include "base/win/critical_section.h"

namespace {

struct Entry {
  HWND window = nullptr;
  WindowRecord* record = nullptr;
  bool owned = false;  // handed (freed by the registry if never taken) or lent
};

struct Records {
  base::CriticalSection lock;
  std::map<std::uintptr_t, Entry> by_key;  // under lock
  // Starts at 0, so the first key handed out is 1.
  std::uintptr_t next_key = 0;             // under lock
};

// Never destroyed: control threads may hand records until the process ends.
Records& AllRecords() {
  static Records* const records = new Records();
  return *records;
}

// Keys are serial numbers, not addresses: a key seen once tells nothing about memory, and a freed
// record's key is never reused.
std::uintptr_t NextKey(Records& records) {
  // Skips 0 when the counter wraps, so a key is never 0.
  if (++records.next_key == 0) ++records.next_key;
  return records.next_key;
}

}  // namespace

std::uintptr_t WindowRecordRegistry::Hand(HWND window, std::unique_ptr<WindowRecord> record) {
  Records& records = AllRecords();
  std::lock_guard guard(records.lock);
  const std::uintptr_t key = NextKey(records);
  records.by_key[key] = Entry{window, record.release(), true};
  return key;
}

WindowRecord* WindowRecordRegistry::TakeIf(HWND window, std::uintptr_t key,
                                           TypeCheck check) noexcept {
  Records& records = AllRecords();
  std::lock_guard guard(records.lock);
  const auto found = records.by_key.find(key);
  // A lent key cannot be taken, and a key listed for one window is refused for any other.
  if (found == records.by_key.end() || !found->second.owned || found->second.window != window ||
      !check(*found->second.record)) {
    return nullptr;
  }
  WindowRecord* const record = found->second.record;
  // Erased on the first take, so a second Take with the same key returns null.
  records.by_key.erase(found);
  return record;
}

WindowRecordRegistry::Loan::Loan(HWND window, WindowRecord* record) {
  Records& records = AllRecords();
  std::lock_guard guard(records.lock);
  key_ = NextKey(records);
  records.by_key[key_] = Entry{window, record, false};
}

WindowRecordRegistry::Loan::~Loan() {
  Records& records = AllRecords();
  std::lock_guard guard(records.lock);
  // Erasing a key that DropWindow has already removed does nothing.
  records.by_key.erase(key_);
}

WindowRecord* WindowRecordRegistry::FindLentIf(HWND window, std::uintptr_t key,
                                               TypeCheck check) noexcept {
  Records& records = AllRecords();
  std::lock_guard guard(records.lock);
  const auto found = records.by_key.find(key);
  // Owned entries are refused here: they can only be taken, not borrowed.
  if (found == records.by_key.end() || found->second.owned || found->second.window != window ||
      !check(*found->second.record)) {
    return nullptr;
  }
  return found->second.record;
}

void WindowRecordRegistry::DropWindow(HWND window) noexcept {
  std::map<std::uintptr_t, Entry> dropped;
  {
    Records& records = AllRecords();
    std::lock_guard guard(records.lock);
    for (auto it = records.by_key.begin(); it != records.by_key.end();) {
      if (it->second.window == window) {
        // The iterator is advanced before extract, which would otherwise invalidate it.
        dropped.insert(records.by_key.extract(it++));
      } else {
        ++it;
      }
    }
  }
  // Freed outside the lock: a record's destructor may release COM objects.
  for (auto& [key, entry] : dropped) {
    // Lent records stay with their lender and are only forgotten.
    if (entry.owned) delete entry.record;
  }
}

int WindowRecordRegistry::CountFor(HWND window) noexcept {
  Records& records = AllRecords();
  std::lock_guard guard(records.lock);
  int count = 0;
  for (const auto& [key, entry] : records.by_key) count += entry.window == window ? 1 : 0;
  return count;
}
