// WindowRecordRegistry: a key taken from a window message reaches a record only when this process
// handed that record to that window, as that type, and it has not been taken or freed.
#include "hosting_window/window_record_registry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "hosting_window/window_records.h"

namespace {

// Counts its destructions.
struct CountedRecord final : WindowRecord {
  // The counter is shared, so several records can report into one int.
  explicit CountedRecord(int* destroyed) : destroyed(destroyed) {}
  ~CountedRecord() override { ++*destroyed; }
  int* destroyed;
};

// Made-up handle values; no window is created for them.
const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t{0x1000});
const HWND kOtherWindow = reinterpret_cast<HWND>(std::uintptr_t{0x2000});

// Every refused attempt must leave the record in place, since the real Take at the end still finds
// it.
TEST(WindowRecordRegistryTest, AHandedRecordIsTakenOnceByItsWindowAsItsType) {
  auto record = std::make_unique<NavigateRecord>();
  record->url = L"http://a/";
  const NavigateRecord* const address = record.get();
  const std::uintptr_t key = WindowRecordRegistry::Hand(kWindow, std::move(record));
  // Zero is among the refused keys, so a handed record never gets it.
  ASSERT_NE(key, 0u);

  struct Attempt {
    const char* name;
    HWND window;
    std::uintptr_t key;
  };
  const Attempt refused[] = {
      {"another window", kOtherWindow, key},
      {"the record's address", kWindow, reinterpret_cast<std::uintptr_t>(address)},
      {"a neighbouring key", kWindow, key + 1},
      {"zero", kWindow, 0},
  };
  for (const Attempt& a : refused) {
    SCOPED_TRACE(a.name);
    EXPECT_EQ(WindowRecordRegistry::Take<NavigateRecord>(a.window, a.key), nullptr);
  }
  // The right window and key but the wrong type still yields nothing.
  EXPECT_EQ(WindowRecordRegistry::Take<ZoomTextRecord>(kWindow, key), nullptr) << "another type";
  EXPECT_EQ(WindowRecordRegistry::FindLent<NavigateRecord>(kWindow, key), nullptr)
      << "handed, not lent";

  // The same address proves the record itself comes back, with ownership, and not a copy.
  const std::unique_ptr<NavigateRecord> taken =
      WindowRecordRegistry::Take<NavigateRecord>(kWindow, key);
  ASSERT_EQ(taken.get(), address);
  EXPECT_EQ(taken->url, L"http://a/");
  // The first Take removed the entry, so the key is spent.
  EXPECT_EQ(WindowRecordRegistry::Take<NavigateRecord>(kWindow, key), nullptr) << "taken once";
}

// A loan registers a record the caller keeps owning; the key works only inside the loan's scope.
TEST(WindowRecordRegistryTest, ALentRecordIsFoundOnlyWhileItsLoanLasts) {
  CurrentUrlReply reply;
  std::uintptr_t key = 0;
  {
    WindowRecordRegistry::Loan loan(kWindow, &reply);
    key = loan.key();
    EXPECT_EQ(WindowRecordRegistry::FindLent<CurrentUrlReply>(kWindow, key), &reply);
    EXPECT_EQ(WindowRecordRegistry::FindLent<CurrentUrlReply>(kOtherWindow, key), nullptr);
    EXPECT_EQ(WindowRecordRegistry::FindLent<MarshalRequest>(kWindow, key), nullptr);
    // Take on a lent key yields nothing, so nothing can delete the caller's record.
    EXPECT_EQ(WindowRecordRegistry::Take<CurrentUrlReply>(kWindow, key), nullptr)
        << "a lent record is never the receiver's";
  }
  // The loan's destructor removed the entry, so the old key finds nothing.
  EXPECT_EQ(WindowRecordRegistry::FindLent<CurrentUrlReply>(kWindow, key), nullptr);
}

// Three records, two for kWindow: DropWindow must free exactly those two and leave kOtherWindow's
// alone.
TEST(WindowRecordRegistryTest, RecordsLeftForAGoneWindowAreFreedWithIt) {
  int destroyed = 0;
  const std::uintptr_t first =
      WindowRecordRegistry::Hand(kWindow, std::make_unique<CountedRecord>(&destroyed));
  static_cast<void>(
      WindowRecordRegistry::Hand(kWindow, std::make_unique<CountedRecord>(&destroyed)));
  const std::uintptr_t other =
      WindowRecordRegistry::Hand(kOtherWindow, std::make_unique<CountedRecord>(&destroyed));
  EXPECT_EQ(WindowRecordRegistry::CountFor(kWindow), 2);
  WindowRecordRegistry::DropWindow(kWindow);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(WindowRecordRegistry::CountFor(kWindow), 0);
  EXPECT_EQ(WindowRecordRegistry::Take<CountedRecord>(kWindow, first), nullptr);
  // The returned unique_ptr is a temporary destroyed at the end of this statement, which is what
  // raises destroyed to 3.
  EXPECT_NE(WindowRecordRegistry::Take<CountedRecord>(kOtherWindow, other), nullptr);
  EXPECT_EQ(destroyed, 3);
}

}  // namespace
