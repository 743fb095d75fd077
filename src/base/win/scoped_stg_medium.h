// An owned STGMEDIUM (IDataObject::GetData's out value), released with ReleaseStgMedium on
// destruction; and a lock on a global memory block that knows the block's size, so that data
// another process handed over is read only within it.
#ifndef TESSEL_BASE_WIN_SCOPED_STG_MEDIUM_H_
#define TESSEL_BASE_WIN_SCOPED_STG_MEDIUM_H_

#include <windows.h>
// After windows.h, which it needs.
#include <ole2.h>

#include <cstddef>

namespace base::win {

class ScopedStgMedium {
 public:
  ScopedStgMedium() noexcept = default;
  ScopedStgMedium(const ScopedStgMedium&) = delete;
  ScopedStgMedium& operator=(const ScopedStgMedium&) = delete;
  ~ScopedStgMedium() { Reset(); }

  // For GetData: releases what is held first.
  [[nodiscard]] STGMEDIUM* Put() noexcept {
    Reset();
    return &medium_;
  }
  // The global memory handle, or null when the medium holds none.
  [[nodiscard]] HGLOBAL Global() const noexcept {
    return medium_.tymed == TYMED_HGLOBAL ? medium_.hGlobal : nullptr;
  }
  void Reset() noexcept {
    if (medium_.tymed != TYMED_NULL) ::ReleaseStgMedium(&medium_);
    medium_ = STGMEDIUM{};
  }

 private:
  STGMEDIUM medium_{};
};

class ScopedGlobalLock {
 public:
  explicit ScopedGlobalLock(HGLOBAL memory) noexcept
      : memory_(memory), data_(memory ? ::GlobalLock(memory) : nullptr) {
    if (data_) size_ = ::GlobalSize(memory);
  }
  ScopedGlobalLock(const ScopedGlobalLock&) = delete;
  ScopedGlobalLock& operator=(const ScopedGlobalLock&) = delete;
  ~ScopedGlobalLock() {
    if (data_) ::GlobalUnlock(memory_);
  }

  [[nodiscard]] const void* data() const noexcept { return data_; }
  // Bytes of the block (0 when it could not be locked).
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

 private:
  HGLOBAL memory_;
  void* data_;
  std::size_t size_ = 0;
};

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_STG_MEDIUM_H_
