// cache_removal_bench: how long the cache removal takes on the real WinINet cache of the Wine
// prefix, and how that grows with the number of entries.
//
// For each size N the cache is filled through WinINet's own functions with N entries of one byte
// each (CreateUrlCacheEntryW, CommitUrlCacheEntryW), every other one accessed a day before the
// begin time and the rest a day after, so that the removal deletes half of them. Printed per size:
// the time of the removal (one walk over all entries, deleting as it goes), that time per entry
// walked, and, for scale, the time of the same walk when it deletes nothing and the time of
// deleting the other half directly by URL, without a walk.
//
// Usage: cache_removal_bench [N ...]   (default: 1000 10000 50000)
// Runs in the prefix's own cache and leaves none of its entries behind.
#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "interception/cache_removal.h"
#include "tests/interception/test_cache.h"

namespace {

constexpr wchar_t kPrefix[] = L"http://removal-bench.invalid/entry/";
constexpr std::int64_t kBegin = 1700000000;
constexpr std::int64_t kDay = 86400LL * 1000000;

double Seconds() {
  LARGE_INTEGER counter;
  LARGE_INTEGER frequency;
  ::QueryPerformanceCounter(&counter);
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::wstring UrlOf(int index) { return kPrefix + std::to_wstring(index); }

int Run(int entries) {
  const std::int64_t begin = test_cache::MicrosFromUnixSeconds(kBegin);
  test_cache::DeleteEntriesWithPrefix(kPrefix);
  // Whatever else the prefix's cache holds is walked too: count it.
  const std::size_t others = test_cache::ListEntries().size();

  const double fill_start = Seconds();
  for (int i = 0; i < entries; ++i) {
    const std::int64_t access = i % 2 == 0 ? begin - kDay : begin + kDay;
    if (!test_cache::AddEntry(UrlOf(i), NORMAL_CACHE_ENTRY, access)) {
      std::fprintf(stderr, "filling stopped at entry %d\n", i);
      test_cache::DeleteEntriesWithPrefix(kPrefix);
      return 1;
    }
  }
  const double fill = Seconds() - fill_start;

  // A walk that deletes nothing (every entry is older than 2038): the cost of the walk alone.
  const double walk_start = Seconds();
  const interception::CacheRemovalSummary walk_only =
      interception::RemoveCacheEntriesSince(std::numeric_limits<std::int32_t>::max());
  const double walk = Seconds() - walk_start;

  const double removal_start = Seconds();
  const interception::CacheRemovalSummary summary = interception::RemoveCacheEntriesSince(kBegin);
  const double removal = Seconds() - removal_start;

  // The kept half, deleted by URL without a walk: the cost of the deletions alone.
  const double direct_start = Seconds();
  int direct = 0;
  for (int i = 0; i < entries; i += 2) direct += ::DeleteUrlCacheEntryW(UrlOf(i).c_str()) ? 1 : 0;
  const double direct_delete = Seconds() - direct_start;
  test_cache::DeleteEntriesWithPrefix(kPrefix);

  const bool complete = walk_only.removed == 0 && summary.walk_error == ERROR_SUCCESS &&
                        summary.examined >= static_cast<std::uint32_t>(entries) &&
                        summary.removed >= static_cast<std::uint32_t>(entries / 2) &&
                        direct == (entries + 1) / 2;
  std::printf("%8d %7zu %8u %8u %8.1f %11.1f %9.0f %12.1f %10.1f %s\n", entries, others,
              summary.examined, summary.removed, fill, removal * 1e3,
              removal * 1e6 / summary.examined, walk * 1e3, direct_delete * 1e3,
              complete ? "" : "INCOMPLETE");
  std::fflush(stdout);
  return complete ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 50000};
  std::printf("cache removal on the Wine prefix's WinINet cache, half of the entries removed\n");
  std::printf("%8s %7s %8s %8s %8s %11s %9s %12s %10s\n", "entries", "others", "walked", "removed",
              "fill s", "removal ms", "us/entry", "walk-only ms", "direct ms");
  int result = 0;
  for (const int size : sizes) result |= Run(size);
  std::printf(
      "us/entry: removal time per entry walked; walk-only ms: the same walk deleting\n"
      "nothing; direct ms: deleting the kept half by URL, without a walk\n");
  return result;
}
