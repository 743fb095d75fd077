// Cache-removal mode: deletes the engine's URL-cache entries used after a point in time. The
// browser starts the program with --type=removecacheie for this; nothing is sent back, and what
// went wrong goes to the diagnostic log.
#ifndef TESSEL_INTERCEPTION_CACHE_REMOVAL_H_
#define TESSEL_INTERCEPTION_CACHE_REMOVAL_H_

#include <windows.h>
#include <wininet.h>

#include <cstdint>

namespace interception {

// Seconds from 1601-01-01 to 1970-01-01 (UTC).
inline constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

// The access time after which an entry is removed, in microseconds since 1601-01-01 UTC, for a
// begin time in seconds since 1970-01-01 UTC. Begin time 0 gives 0 (everything but entries that
// were never stamped); so does a begin time before 1601. A begin time too late to express in
// microseconds gives the largest value (nothing is removed). Every 32-bit begin time of the
// command line lies between those bounds.
[[nodiscard]] std::int64_t CacheRemovalThreshold(std::int64_t begin_time) noexcept;

// An entry's last access in microseconds since 1601-01-01 UTC.
[[nodiscard]] std::int64_t CacheEntryAccessTime(const FILETIME& last_access) noexcept;

// Whether an entry goes: accessed strictly after the threshold, and neither a cookie nor a
// history entry (those belong to the browser's cookie and history stores).
[[nodiscard]] bool IsRemovableCacheEntry(const INTERNET_CACHE_ENTRY_INFOW& entry,
                                         std::int64_t threshold) noexcept;

struct CacheRemovalSummary {
  std::uint32_t examined = 0;  // entries the walk returned
  std::uint32_t removed = 0;   // removable entries that are gone
  std::uint32_t in_use = 0;    // removable entries still locked after one unlock: marked by
                               // WinINet, they go when their last holder releases them
  std::uint32_t failed = 0;    // removable entries another error kept
  // Why the walk stopped before the last entry; ERROR_SUCCESS when it saw every entry.
  DWORD walk_error = ERROR_SUCCESS;
};

// Walks every cache container of this process's WinINet (the cache folders WinINet took when it
// was loaded) and deletes the removable entries as it goes. An entry in use is unlocked once and
// deleted again. Failures are logged, never raised.
CacheRemovalSummary RemoveCacheEntriesSince(std::int64_t begin_time);

}  // namespace interception

#endif  // TESSEL_INTERCEPTION_CACHE_REMOVAL_H_
