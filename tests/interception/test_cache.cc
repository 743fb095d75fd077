/*
 * Fills, reads and clears the WinINet URL cache through its own API for the cache tests. AddEntry
 * creates an entry with a one-byte body, a chosen type and header length, and then an access time.
 * Lock and Unlock take and release entry locks, ListEntries walks every entry, and
 * DeleteEntriesWithPrefix combines the walk with Unlock to remove a test's entries. Times are
 * microseconds since 1601, which is FILETIME's 100 ns count divided by 10. A failing step prints
 * the step, the URL and GetLastError to standard error.
 */
#include "tests/interception/test_cache.h"

#include <wininet.h>

#include <cstdio>

#include "base/win/scoped_handle.h"
#include "base/win/scoped_url_cache_find.h"

namespace test_cache {

namespace {

// 369 years, 89 of them leap years: (369 * 365 + 89) * 86400 = 134,774 * 86,400 = 11,644,473,600
// seconds.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

// FILETIME counts 100 ns units, hence the factor of 10; the result is split into low and high
// 32-bit halves. For example, 1,000,000 µs becomes 10,000,000 units.
FILETIME FileTimeFromMicros(std::int64_t micros) {
  const auto units = static_cast<std::uint64_t>(micros) * 10;
  return FILETIME{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
}

// The inverse conversion, truncating any sub-microsecond rest: 15 units give 1 µs.
std::int64_t MicrosFromFileTime(const FILETIME& time) {
  const std::uint64_t units = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  return static_cast<std::int64_t>(units / 10);
}

// Always returns false so callers can return its result. GetLastError is evaluated as an argument,
// before fprintf runs and can change it.
bool Fail(const char* step, const std::wstring& url) {
  std::fprintf(stderr, "%s failed for %ls: error %lu\n", step, url.c_str(), ::GetLastError());
  return false;
}

}  // namespace

// For example, 0 (the Unix epoch) gives 11,644,473,600,000,000.
std::int64_t MicrosFromUnixSeconds(std::int64_t seconds) {
  return (seconds + kSecondsFrom1601To1970) * 1000000;
}

// UTC system time, on the same 1601-based scale as MicrosFromUnixSeconds.
std::int64_t NowMicros() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return MicrosFromFileTime(now);
}

bool AddEntry(const std::wstring& url, DWORD type, std::int64_t access_micros,
              std::size_t header_chars) {
  // CreateUrlCacheEntryW writes the entry's local file path into this MAX_PATH buffer.
  wchar_t file[MAX_PATH] = {};
  if (!::CreateUrlCacheEntryW(url.c_str(), 0, L"txt", file, 0)) {
    return Fail("CreateUrlCacheEntryW", url);
  }
  {
    // The handle is opened without sharing, and the enclosing scope closes it before the entry is
    // committed.
    const base::win::ScopedFileHandle out(
        ::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!out || !::WriteFile(out.Get(), "x", 1, &written, nullptr)) return Fail("WriteFile", url);
  }
  // header_chars copies of 'h'; a length of zero passes a null header and size 0.
  std::wstring header(header_chars, L'h');
  // Zero expiry and last-modified times.
  const FILETIME no_time{};
  if (!::CommitUrlCacheEntryW(url.c_str(), file, no_time, no_time, type,
                              header.empty() ? nullptr : header.data(),
                              static_cast<DWORD>(header.size()), nullptr, nullptr)) {
    return Fail("CommitUrlCacheEntryW", url);
  }
  // Runs after the commit, so the access time left on the entry is the one requested.
  return SetAccessTime(url, access_micros);
}

bool SetAccessTime(const std::wstring& url, std::int64_t access_micros) {
  // Only LastAccessTime is applied, selected by CACHE_ENTRY_ACCTIME_FC; the other zeroed fields
  // are not used.
  INTERNET_CACHE_ENTRY_INFOW info{};
  info.dwStructSize = sizeof(info);
  info.LastAccessTime = FileTimeFromMicros(access_micros);
  if (!::SetUrlCacheEntryInfoW(url.c_str(), &info, CACHE_ENTRY_ACCTIME_FC)) {
    return Fail("SetUrlCacheEntryInfoW", url);
  }
  return true;
}

bool Lock(const std::wstring& url) {
  // 1024 × 8 = 8192 bytes; the 8-byte elements keep the record aligned. The buffer is not grown,
  // so a larger record makes the call fail and be reported.
  std::vector<std::uint64_t> record(1024);
  DWORD size = static_cast<DWORD>(record.size() * sizeof(record[0]));
  if (!::RetrieveUrlCacheEntryFileW(
          url.c_str(), reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(record.data()), &size, 0)) {
    return Fail("RetrieveUrlCacheEntryFileW", url);
  }
  return true;
}

// Unlike the other steps, this prints nothing; false is what stops the unlock loop in
// DeleteEntriesWithPrefix.
bool Unlock(const std::wstring& url) { return ::UnlockUrlCacheEntryFileW(url.c_str(), 0) != FALSE; }

std::vector<ListedEntry> ListEntries() {
  std::vector<ListedEntry> entries;
  // Starts at 4096 × 8 = 32 KiB, with 8-byte elements for alignment.
  std::vector<std::uint64_t> buffer(4096);
  base::win::ScopedUrlCacheFind find;
  for (bool first = true;;) {
    auto* record = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(buffer[0]));
    // The size fields are reset on every pass, because a call that failed has overwritten size
    // with the size it needs.
    record->dwStructSize = size;
    bool fetched = false;
    if (first) {
      // The first call opens the walk's handle, which find owns and closes when the function
      // returns.
      find.Reset(::FindFirstUrlCacheEntryW(nullptr, record, &size));
      fetched = static_cast<bool>(find);
    } else {
      fetched = ::FindNextUrlCacheEntryW(find.Get(), record, &size) != FALSE;
    }
    if (!fetched) {
      // Any other failure, including the end of the walk, stops it. On ERROR_INSUFFICIENT_BUFFER,
      // size holds the bytes needed and the same step is retried, since first is unchanged.
      if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
      // Rounds up to whole elements: a need of 100 bytes gives 100 / 8 + 1 = 13 elements, or 104
      // bytes.
      buffer.resize(size / sizeof(buffer[0]) + 1);
      continue;
    }
    first = false;
    // Null names become empty strings; record_size keeps the byte count that the call reported.
    entries.push_back({record->lpszSourceUrlName ? record->lpszSourceUrlName : L"",
                       record->CacheEntryType, MicrosFromFileTime(record->LastAccessTime), size,
                       record->lpszLocalFileName ? record->lpszLocalFileName : L""});
  }
  return entries;
}

void DeleteEntriesWithPrefix(const std::wstring& prefix) {
  for (const ListedEntry& entry : ListEntries()) {
    // compare(0, n, prefix) compares only the URL's first prefix.size() characters, or the whole
    // URL when it is shorter, so a short URL does not throw.
    if (entry.url.compare(0, prefix.size(), prefix) != 0) continue;
    // When the first delete fails, up to two locks are released, stopping at the first failed
    // Unlock, and the delete is tried once more with its result ignored.
    if (::DeleteUrlCacheEntryW(entry.url.c_str())) continue;
    for (int i = 0; i < 2 && Unlock(entry.url); ++i) {
    }
    ::DeleteUrlCacheEntryW(entry.url.c_str());
  }
}

}  // namespace test_cache
