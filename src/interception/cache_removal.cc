#include "interception/cache_removal.h"

#include <limits>

#include "base/logging.h"
#include "base/win/scoped_url_cache_find.h"
#include "interception/cache_entry_buffer.h"

namespace interception {

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::int64_t kFileTimeUnitsPerMicrosecond = 10;
constexpr DWORD kKeptEntryTypes = COOKIE_CACHE_ENTRY | URLHISTORY_CACHE_ENTRY;

enum class DeleteOutcome { kRemoved, kInUse, kFailed };

// One entry's deletion; *error tells why it was kept.
DeleteOutcome DeleteEntry(const wchar_t* url, DWORD* error) noexcept {
  if (::DeleteUrlCacheEntryW(url)) return DeleteOutcome::kRemoved;
  DWORD last_error = ::GetLastError();
  // Someone else deleted it since the walk returned it.
  if (last_error == ERROR_FILE_NOT_FOUND) return DeleteOutcome::kRemoved;
  // In use: Windows reports ERROR_ACCESS_DENIED, Wine ERROR_SHARING_VIOLATION. Either way WinINet
  // has marked the entry to go at its last unlock, but a lock lives in the shared index and
  // outlives a holder that crashed, so one lock is released here and the delete tried again.
  if (last_error != ERROR_ACCESS_DENIED && last_error != ERROR_SHARING_VIOLATION) {
    *error = last_error;
    return DeleteOutcome::kFailed;
  }
  ::UnlockUrlCacheEntryFileW(url, 0);
  if (::DeleteUrlCacheEntryW(url)) return DeleteOutcome::kRemoved;
  last_error = ::GetLastError();
  // Wine deletes a marked entry at the unlock itself.
  if (last_error == ERROR_FILE_NOT_FOUND) return DeleteOutcome::kRemoved;
  *error = last_error;
  return last_error == ERROR_ACCESS_DENIED || last_error == ERROR_SHARING_VIOLATION
             ? DeleteOutcome::kInUse
             : DeleteOutcome::kFailed;
}

// Fetches one record through `fetch` (FindFirst or FindNext), growing the buffer as long as
// WinINet asks for more room. ERROR_SUCCESS, or the error that stopped it.
template <class Fetch>
DWORD FetchRecord(CacheEntryBuffer& buffer, Fetch fetch) noexcept {
  for (;;) {
    DWORD size = 0;
    INTERNET_CACHE_ENTRY_INFOW* record = buffer.Prepare(&size);
    if (fetch(record, &size)) return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER) return error;
    if (size <= buffer.announced_size()) return error;  // asks for no more than it had
    if (!buffer.GrowTo(size)) return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace

std::int64_t CacheRemovalThreshold(std::int64_t begin_time) noexcept {
  if (begin_time == 0) return 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kLatestBeginTime = kMax / kMicrosecondsPerSecond - kSecondsFrom1601To1970;
  if (begin_time > kLatestBeginTime) return kMax;
  const std::int64_t seconds_since_1601 = begin_time + kSecondsFrom1601To1970;
  if (seconds_since_1601 < 0) return 0;
  return seconds_since_1601 * kMicrosecondsPerSecond;
}

std::int64_t CacheEntryAccessTime(const FILETIME& last_access) noexcept {
  const std::uint64_t units =
      (std::uint64_t{last_access.dwHighDateTime} << 32) | last_access.dwLowDateTime;
  return static_cast<std::int64_t>(units) / kFileTimeUnitsPerMicrosecond;
}

bool IsRemovableCacheEntry(const INTERNET_CACHE_ENTRY_INFOW& entry,
                           std::int64_t threshold) noexcept {
  if (CacheEntryAccessTime(entry.LastAccessTime) <= threshold) return false;
  return (entry.CacheEntryType & kKeptEntryTypes) == 0;
}

CacheRemovalSummary RemoveCacheEntriesSince(std::int64_t begin_time) {
  CacheRemovalSummary summary;
  const std::int64_t threshold = CacheRemovalThreshold(begin_time);

  CacheEntryBuffer buffer;
  if (!buffer.Allocate()) {
    summary.walk_error = ERROR_NOT_ENOUGH_MEMORY;
    base::Log(base::LOG_WARNING) << "cache enumeration could not start: error "
                                 << summary.walk_error;
    return summary;
  }

  base::win::ScopedUrlCacheFind find;
  DWORD error = FetchRecord(buffer, [&find](INTERNET_CACHE_ENTRY_INFOW* record, DWORD* size) {
    find.Reset(::FindFirstUrlCacheEntryW(nullptr, record, size));
    return static_cast<bool>(find);
  });
  if (error != ERROR_SUCCESS) {
    // An empty cache is no failure.
    if (error != ERROR_NO_MORE_ITEMS) {
      summary.walk_error = error;
      base::Log(base::LOG_WARNING) << "cache enumeration could not start: error " << error;
    }
    return summary;
  }

  DWORD last_failure = ERROR_SUCCESS;
  // Entries are deleted while the walk runs: WinINet's enumeration carries on past a deleted one.
  for (;;) {
    const INTERNET_CACHE_ENTRY_INFOW& entry = buffer.entry();
    ++summary.examined;
    if (IsRemovableCacheEntry(entry, threshold) && entry.lpszSourceUrlName != nullptr) {
      DWORD delete_error = ERROR_SUCCESS;
      switch (DeleteEntry(entry.lpszSourceUrlName, &delete_error)) {
        case DeleteOutcome::kRemoved:
          ++summary.removed;
          break;
        case DeleteOutcome::kInUse:
          ++summary.in_use;
          // No URL in the log: it would keep what the user asked to forget.
          base::Log(base::LOG_WARNING)
              << "cache entry still in use after unlocking: error " << delete_error;
          break;
        case DeleteOutcome::kFailed:
          ++summary.failed;
          last_failure = delete_error;
          break;
      }
    }
    error = FetchRecord(buffer, [&find](INTERNET_CACHE_ENTRY_INFOW* record, DWORD* size) {
      return ::FindNextUrlCacheEntryW(find.Get(), record, size) != FALSE;
    });
    if (error != ERROR_SUCCESS) break;
  }
  if (error != ERROR_NO_MORE_ITEMS) {
    summary.walk_error = error;
    base::Log(base::LOG_WARNING) << "cache enumeration ended early: error " << error;
  }
  if (summary.failed != 0) {
    base::Log(base::LOG_WARNING) << summary.failed
                                 << " cache entries could not be removed: last error "
                                 << last_failure;
  }
  return summary;
}

}  // namespace interception
