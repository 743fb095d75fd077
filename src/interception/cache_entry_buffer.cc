/*
 * Keeps one reusable WinINet cache record buffer. Call Prepare before each enumeration call and
 * GrowTo after it reports too little room.
 */
#include "interception/cache_entry_buffer.h"

#include <cstring>
#include <new>
#include <utility>

namespace interception {

INTERNET_CACHE_ENTRY_INFOW* CacheEntryBuffer::Prepare(DWORD* size) noexcept {
  std::memset(storage_.get(), 0, allocated_bytes_);
  auto* record = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(storage_.get());
  record->dwStructSize = announced_size_;
  *size = announced_size_;
  return record;
}

bool CacheEntryBuffer::GrowTo(DWORD needed) noexcept {
  // A request no larger than the current size returns false, which ends the caller's retry loop.
  if (needed <= announced_size_) return false;
  return Resize(needed);
}

bool CacheEntryBuffer::Resize(DWORD announced_size) noexcept {
  constexpr std::size_t kUnit = sizeof(std::uint64_t);
  // For example, 40960 announced bytes give (81920 + 7) / 8 = 10240 units.
  const std::size_t units = (std::size_t{announced_size} * 2 + kUnit - 1) / kUnit;
  std::unique_ptr<std::uint64_t[]> storage(new (std::nothrow) std::uint64_t[units]);
  // On failure the old storage and sizes remain.
  if (!storage) return false;
  storage_ = std::move(storage);
  allocated_bytes_ = units * kUnit;
  announced_size_ = announced_size;
  return true;
}

}  // namespace interception
