// The cache removal against this process's real WinINet cache (the test prefix's default cache),
// filled through WinINet's own functions. Each case prints its entries before and after.
#include "interception/cache_removal.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "interception/cache_entry_buffer.h"
#include "tests/interception/test_cache.h"

namespace {

using interception::CacheRemovalThreshold;
using interception::kSecondsFrom1601To1970;

// Microseconds per second, used both in the threshold arithmetic and for the seeded access times.
constexpr std::int64_t kMicros = 1000000;
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
// kInt64Max / kMicros is the largest whole-second count that survives being multiplied by kMicros.
// Subtracting the 1601-to-1970 offset turns it into the latest Unix begin time whose threshold
// still fits in int64.
constexpr std::int64_t kLatestBeginTime = kInt64Max / kMicros - kSecondsFrom1601To1970;

// The threshold is (begin_time + kSecondsFrom1601To1970) * kMicros; for example, begin 1 gives
// (offset + 1) * 1000000. The rows expect results beyond int64 to saturate at kInt64Max, and
// results at or before 1601 to clamp to 0, so even kInt64Min maps to 0.
TEST(CacheRemovalThresholdTest, MapsSecondsSince1970ToMicrosecondsSince1601) {
  struct Row {
    const char* name;
    std::int64_t begin_time;
    std::int64_t threshold;
  };
  const Row rows[] = {
      {"zero: everything stamped", 0, 0},
      {"one second after 1970", 1, (kSecondsFrom1601To1970 + 1) * kMicros},
      {"one second before 1970", -1, (kSecondsFrom1601To1970 - 1) * kMicros},
      {"32-bit minimum (1901)", std::numeric_limits<std::int32_t>::min(),
       (kSecondsFrom1601To1970 + std::numeric_limits<std::int32_t>::min()) * kMicros},
      {"32-bit maximum (2038)", std::numeric_limits<std::int32_t>::max(),
       (kSecondsFrom1601To1970 + std::numeric_limits<std::int32_t>::max()) * kMicros},
      {"latest expressible", kLatestBeginTime,
       (kLatestBeginTime + kSecondsFrom1601To1970) * kMicros},
      {"one past the latest", kLatestBeginTime + 1, kInt64Max},
      {"64-bit maximum", kInt64Max, kInt64Max},
      {"1601 exactly", -kSecondsFrom1601To1970, 0},
      {"before 1601", -kSecondsFrom1601To1970 - 1, 0},
      {"64-bit minimum", kInt64Min, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CacheRemovalThreshold(row.begin_time), row.threshold);
  }
}

// FILETIME counts 100-nanosecond units, so the access time is the 64-bit value divided by 10 with
// truncation: {19, 0} gives 1, and {0, 1}, which is 2^32 units, gives 429496729. The value is read
// as signed, so a set top bit yields kInt64Min / 10.
TEST(CacheRemovalThresholdTest, EntryTimeIsTheLastAccessInMicroseconds) {
  struct Row {
    const char* name;
    FILETIME last_access;
    std::int64_t micros;
  };
  const Row rows[] = {
      {"zero", {0, 0}, 0},
      {"one microsecond", {10, 0}, 1},
      {"just under two", {19, 0}, 1},
      {"high half", {0, 1}, (std::int64_t{1} << 32) / 10},
      {"sign bit set: before 1601", {0, 0x80000000u}, kInt64Min / 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(interception::CacheEntryAccessTime(row.last_access), row.micros);
  }
}

// An entry is removable only when its access time is strictly after the threshold: exactly 5000
// stays and 5001 goes. The cookie or history bit excludes an entry even when combined with
// NORMAL_CACHE_ENTRY, while the sticky bit does not.
TEST(CacheRemovalThresholdTest, CookiesAndHistoryAreNeverRemovable) {
  struct Row {
    const char* name;
    DWORD type;
    std::int64_t micros;
    bool removable;
  };
  constexpr std::int64_t kThreshold = 5000;
  const Row rows[] = {
      {"at the threshold", NORMAL_CACHE_ENTRY, kThreshold, false},
      {"one microsecond after", NORMAL_CACHE_ENTRY, kThreshold + 1, true},
      {"sticky", NORMAL_CACHE_ENTRY | STICKY_CACHE_ENTRY, kThreshold + 1, true},
      {"cookie", COOKIE_CACHE_ENTRY, kThreshold + 1, false},
      {"history", URLHISTORY_CACHE_ENTRY, kThreshold + 1, false},
      {"cookie among other bits", NORMAL_CACHE_ENTRY | COOKIE_CACHE_ENTRY, kThreshold + 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    INTERNET_CACHE_ENTRY_INFOW entry{};
    entry.CacheEntryType = row.type;
    // Turns microseconds back into 100-ns units and splits them into the FILETIME halves: 5001 us
    // becomes 50010 units, with low 50010 and high 0.
    const auto units = static_cast<std::uint64_t>(row.micros) * 10;
    entry.LastAccessTime = {static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
    EXPECT_EQ(interception::IsRemovableCacheEntry(entry, kThreshold), row.removable);
  }
}

// --- The real cache --------------------------------------------------------------------------

constexpr wchar_t kPagePrefix[] = L"http://removal-test.invalid/";
constexpr wchar_t kCookiePrefix[] = L"Cookie:tester@removal-test.invalid/";
constexpr wchar_t kHistoryPrefix[] = L"Visited: tester@http://removal-test.invalid/";
constexpr DWORD kPendingDelete = 0x00400000;  // WinINet's mark on an entry deleted while in use
constexpr std::size_t kLargeHeader = 30000;   // makes a record of more than 40,960 bytes

enum class Kind { kPage, kCookie, kHistory };
enum class Expect { kKept, kRemoved, kInUse };  // kInUse: marked, goes at its last release

// access_text is only for the printed table. locks, header_chars and expect default to an unlocked
// entry of normal size that must be kept, so most rows give just the first five fields.
struct EntrySpec {
  const char* label;
  Kind kind;
  const wchar_t* name;
  const char* access_text;
  std::int64_t access;  // microseconds since 1601
  int locks = 0;
  std::size_t header_chars = 0;
  Expect expect = Expect::kKept;
};

struct RemovalCase {
  const char* name;
  std::int64_t begin_time;
  std::vector<EntrySpec> entries;
};

// Kind picks the prefix, so the same name, such as "after" or "now", can appear as a page, a
// cookie and a history entry without the URLs clashing.
std::wstring UrlOf(const EntrySpec& spec) {
  switch (spec.kind) {
    case Kind::kCookie:
      return kCookiePrefix + std::wstring(spec.name);
    case Kind::kHistory:
      return kHistoryPrefix + std::wstring(spec.name);
    case Kind::kPage:
      break;
  }
  return kPagePrefix + std::wstring(spec.name);
}

DWORD TypeOf(Kind kind) {
  switch (kind) {
    case Kind::kCookie:
      return COOKIE_CACHE_ENTRY;
    case Kind::kHistory:
      return URLHISTORY_CACHE_ENTRY;
    case Kind::kPage:
      break;
  }
  return NORMAL_CACHE_ENTRY;
}

void ClearTestEntries() {
  for (const wchar_t* prefix : {kPagePrefix, kCookiePrefix, kHistoryPrefix}) {
    test_cache::DeleteEntriesWithPrefix(prefix);
  }
}

// walk_position is the 1-based index in the walk; the default Seen, with 0, stands for a URL not
// found.
struct Seen {
  bool present = false;
  DWORD type = 0;
  DWORD record_size = 0;
  std::size_t walk_position = 0;
};

Seen Find(const std::vector<test_cache::ListedEntry>& walk, const std::wstring& url) {
  for (std::size_t i = 0; i < walk.size(); ++i) {
    if (walk[i].url == url) return {true, walk[i].type, walk[i].record_size, i + 1};
  }
  return {};
}

// The pending-delete check comes before the lock count, so a marked entry reads as marked however
// many locks the test placed.
std::string StateText(const Seen& seen, int locks) {
  if (!seen.present) return "absent";
  if (seen.type & kPendingDelete) return "marked for deletion";
  return locks == 0 ? "present" : "present, locked x" + std::to_string(locks);
}

const char* ExpectText(Expect expect) {
  switch (expect) {
    case Expect::kKept:
      return "kept";
    case Expect::kRemoved:
      return "removed";
    case Expect::kInUse:
      return "in use: goes at release";
  }
  return "";
}

// Access times sit just below, at or just above each case's begin time T, because removal takes
// only what is strictly after T. Cookies and history sit after T to show that their type alone
// keeps them.
std::vector<RemovalCase> Cases() {
  constexpr std::int64_t kBegin = 1700000000;  // 2023-11-14 22:13:20 UTC
  const std::int64_t t = test_cache::MicrosFromUnixSeconds(kBegin);
  constexpr std::int64_t kDay = 86400 * kMicros;
  const std::int64_t now = test_cache::NowMicros();
  constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
  const std::int64_t t2038 = test_cache::MicrosFromUnixSeconds(kInt32Max);
  const std::int64_t t1901 = test_cache::MicrosFromUnixSeconds(kInt32Min);
  // t1970 is the Unix epoch in microseconds since 1601. It is the base for the 1969 and 1960 rows
  // and for begin time -1.
  const std::int64_t t1970 = test_cache::MicrosFromUnixSeconds(0);
  using K = Kind;
  using E = Expect;
  // Begin time 0 maps to threshold 0, so among pages only an access time of exactly 0 stays. Begin
  // -1 puts T one second before t1970, so the entry at t1970 lies after it and goes.
  return {
      {"begin time 1700000000 (2023-11-14 22:13:20 UTC)",
       kBegin,
       {
           {"accessed before", K::kPage, L"before", "T - 1 s", t - kMicros},
           {"accessed at the begin time", K::kPage, L"at", "T", t},
           {"one microsecond after", K::kPage, L"after-1us", "T + 1 us", t + 1, 0, 0, E::kRemoved},
           {"well after", K::kPage, L"after-1d", "T + 1 day", t + kDay, 0, 0, E::kRemoved},
           {"access time zero", K::kPage, L"zero", "0 (never)", 0},
           {"cookie after", K::kCookie, L"after", "T + 1 day", t + kDay},
           {"history after", K::kHistory, L"after", "T + 1 day", t + kDay},
           {"locked once, after", K::kPage, L"locked-once", "now (the lock)", now, 1, 0,
            E::kRemoved},
           {"locked twice, after", K::kPage, L"locked-twice", "now (the lock)", now, 2, 0,
            E::kInUse},
           {"record > 40,960 B, after", K::kPage, L"large-after", "T + 1 day", t + kDay, 0,
            kLargeHeader, E::kRemoved},
           {"record > 40,960 B, before", K::kPage, L"large-before", "T - 1 s", t - kMicros, 0,
            kLargeHeader},
           {"plain a, after", K::kPage, L"a", "now", now, 0, 0, E::kRemoved},
           {"plain b, after", K::kPage, L"b", "now", now, 0, 0, E::kRemoved},
           {"plain c, after", K::kPage, L"c", "now", now, 0, 0, E::kRemoved},
           {"plain d, after", K::kPage, L"d", "now", now, 0, 0, E::kRemoved},
           {"plain e, after", K::kPage, L"e", "now", now, 0, 0, E::kRemoved},
           {"plain f, after", K::kPage, L"f", "now", now, 0, 0, E::kRemoved},
       }},
      {"begin time 0 (the switch's default)",
       0,
       {
           {"access time zero", K::kPage, L"zero", "0 (never)", 0},
           {"one microsecond after 1601", K::kPage, L"1601", "1 us", 1, 0, 0, E::kRemoved},
           {"accessed in 1969", K::kPage, L"1969", "1970 - 1 day", t1970 - kDay, 0, 0, E::kRemoved},
           {"accessed now", K::kPage, L"now", "now", now, 0, 0, E::kRemoved},
           {"cookie", K::kCookie, L"now", "now", now},
           {"history", K::kHistory, L"now", "now", now},
       }},
      {"begin time 2147483647 (2038-01-19 03:14:07 UTC, far in the future)",
       kInt32Max,
       {
           {"accessed now", K::kPage, L"now", "now", now},
           {"accessed in 2037", K::kPage, L"2037", "T - 1 day", t2038 - kDay},
           {"accessed at the begin time", K::kPage, L"2038", "T", t2038},
           {"accessed after 2038", K::kPage, L"after-2038", "T + 1 us", t2038 + 1, 0, 0,
            E::kRemoved},
       }},
      {"begin time -1 (1969-12-31 23:59:59 UTC)",
       -1,
       {
           {"access time zero", K::kPage, L"zero", "0 (never)", 0},
           {"accessed in 1960", K::kPage, L"1960", "T - 3653 days", t1970 - 3653 * kDay},
           {"accessed at the begin time", K::kPage, L"at", "T", t1970 - kMicros},
           {"accessed at 1970-01-01", K::kPage, L"1970", "T + 1 s", t1970, 0, 0, E::kRemoved},
           {"accessed now", K::kPage, L"now", "now", now, 0, 0, E::kRemoved},
       }},
      {"begin time -2147483648 (1901-12-13 20:45:52 UTC)",
       kInt32Min,
       {
           {"accessed in 1900", K::kPage, L"1900", "T - 365 days", t1901 - 365 * kDay},
           {"accessed at the begin time", K::kPage, L"at", "T", t1901},
           {"one microsecond after", K::kPage, L"after", "T + 1 us", t1901 + 1, 0, 0, E::kRemoved},
           {"cookie now", K::kCookie, L"now", "now", now},
       }},
  };
}

TEST(CacheRemovalTest, RemovesWhatWasAccessedAfterTheBeginTimeFromTheRealCache) {
  // Clearing first removes leftovers of an earlier run, so each walk sees only the entries this
  // test seeded.
  ClearTestEntries();
  for (const RemovalCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    for (const EntrySpec& spec : c.entries) {
      const std::wstring url = UrlOf(spec);
      // A nonzero header_chars pads the entry's header so its record grows past 40,960 bytes.
      ASSERT_TRUE(test_cache::AddEntry(url, TypeOf(spec.kind), spec.access, spec.header_chars));
      // A lock stamps the access time with the present. (Setting it afterwards would drop the
      // locks: Wine's SetUrlCacheEntryInfoW clears an entry's use count.)
      for (int i = 0; i < spec.locks; ++i) {
        ASSERT_TRUE(test_cache::Lock(url));
      }
    }
    const std::vector<test_cache::ListedEntry> before = test_cache::ListEntries();
    // Runs against this process's own cache. The summary counts the entries walked, removed, left
    // in use and failed; walk_error holds the error that ended the walk.
    const interception::CacheRemovalSummary summary =
        interception::RemoveCacheEntriesSince(c.begin_time);
    const std::vector<test_cache::ListedEntry> after = test_cache::ListEntries();

    std::printf("\n%s: walked %u, removed %u, in use %u, failed %u, walk error %lu\n", c.name,
                summary.examined, summary.removed, summary.in_use, summary.failed,
                summary.walk_error);
    std::printf("  %-28s %-15s %5s %8s  %-20s %-20s %s\n", "entry", "access", "walk#", "record",
                "before", "after", "expected");
    // Counted from the specs so it can be compared with summary.in_use after the loop.
    int in_use_expected = 0;
    std::size_t first_large_removable = 0;  // walk positions, 1-based
    std::size_t last_removable = 0;
    for (const EntrySpec& spec : c.entries) {
      const std::wstring url = UrlOf(spec);
      const Seen was = Find(before, url);
      const Seen is = Find(after, url);
      std::printf("  %-28s %-15s %5zu %6lu B  %-20s %-20s %s\n", spec.label, spec.access_text,
                  was.walk_position, was.record_size, StateText(was, spec.locks).c_str(),
                  StateText(is, spec.locks).c_str(), ExpectText(spec.expect));
      SCOPED_TRACE(spec.label);
      ASSERT_TRUE(was.present);
      if (spec.expect == Expect::kRemoved) {
        // Tracks the largest walk position of any entry expected removed, and the first position
        // of a large one. The check after the loop uses them to see whether the walk removed
        // something beyond the large record.
        last_removable = std::max(last_removable, was.walk_position);
        if (spec.header_chars != 0 && first_large_removable == 0) {
          first_large_removable = was.walk_position;
        }
      }
      if (spec.header_chars != 0) {
        // Confirms that the padding worked: the record exceeds CacheEntryBuffer::kInitialSize, so
        // these rows really exercise a record that does not fit the initial size.
        EXPECT_GT(was.record_size, interception::CacheEntryBuffer::kInitialSize);
      }
      switch (spec.expect) {
        case Expect::kKept:
          EXPECT_TRUE(is.present && (is.type & kPendingDelete) == 0);
          break;
        case Expect::kRemoved:
          EXPECT_FALSE(is.present);
          break;
        case Expect::kInUse:
          ++in_use_expected;
          // A twice-locked entry is expected to remain present with the pending-delete bit set,
          // and to be counted in summary.in_use.
          EXPECT_TRUE(is.present && (is.type & kPendingDelete) != 0);
          // The one lock left is the test's: releasing it lets the entry go.
          test_cache::Unlock(url);
          EXPECT_FALSE(Find(test_cache::ListEntries(), url).present);
          break;
      }
    }
    // The walk went on past the large record: some entry it reached later was removed too.
    if (first_large_removable != 0) {
      EXPECT_GT(last_removable, first_large_removable);
    }
    // ERROR_SUCCESS means the walk reached its end rather than stopping on an error.
    EXPECT_EQ(summary.walk_error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(summary.in_use, static_cast<std::uint32_t>(in_use_expected));
    // No deletion is expected to fail outright in any case.
    EXPECT_EQ(summary.failed, 0u);
    std::fflush(stdout);
    // Cleared after every case, because later cases reuse names such as "now" and "at" and must
    // start without the earlier entries.
    ClearTestEntries();
  }
}

}  // namespace
