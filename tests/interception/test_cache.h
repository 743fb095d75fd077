// Fills and reads this process's WinINet URL cache through WinINet's own functions, for the tests
// and the benchmark of the cache removal.
#ifndef TESSEL_TESTS_INTERCEPTION_TEST_CACHE_H_
#define TESSEL_TESTS_INTERCEPTION_TEST_CACHE_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_cache {

// Microseconds since 1601-01-01 UTC of a time in seconds since 1970-01-01 UTC.
[[nodiscard]] std::int64_t MicrosFromUnixSeconds(std::int64_t seconds);
[[nodiscard]] std::int64_t NowMicros();

// Makes the entry's file with CreateUrlCacheEntryW, writes one byte, commits it with
// CommitUrlCacheEntryW as `type` with `header_chars` characters of header text, then sets its
// last access (SetUrlCacheEntryInfoW). False, with a note on standard error, when a step fails.
[[nodiscard]] bool AddEntry(const std::wstring& url, DWORD type, std::int64_t access_micros,
                            std::size_t header_chars = 0);
[[nodiscard]] bool SetAccessTime(const std::wstring& url, std::int64_t access_micros);

// Takes one lock on the entry (RetrieveUrlCacheEntryFileW, which also stamps its access time
// with the present), or releases one.
[[nodiscard]] bool Lock(const std::wstring& url);
bool Unlock(const std::wstring& url);

struct ListedEntry {
  std::wstring url;
  DWORD type = 0;
  std::int64_t access_micros = 0;
  DWORD record_size = 0;  // what the walk's size argument came back with
  std::wstring local_file;
};

// Every entry of every container, in walk order (a buffer grown as WinINet asks).
[[nodiscard]] std::vector<ListedEntry> ListEntries();

// Deletes the entries whose URL starts with `prefix` (releasing up to two locks first).
void DeleteEntriesWithPrefix(const std::wstring& prefix);

}  // namespace test_cache

#endif  // TESSEL_TESTS_INTERCEPTION_TEST_CACHE_H_
