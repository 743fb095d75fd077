// Move-only owners of kernel handles. Handles that fail as null (events, threads, mutexes,
// completion ports) and those that fail as INVALID_HANDLE_VALUE (files, pipes) get separate types.
#ifndef TESSEL_BASE_WIN_SCOPED_HANDLE_H_
#define TESSEL_BASE_WIN_SCOPED_HANDLE_H_

#include <windows.h>

#include <utility>

namespace base::win {

struct NullHandleTraits {
  static HANDLE Invalid() noexcept { return nullptr; }
};

struct FileHandleTraits {
  static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
};

template <class Traits>
class GenericScopedHandle {
 public:
  GenericScopedHandle() noexcept = default;
  explicit GenericScopedHandle(HANDLE handle) noexcept : handle_(handle) {}
  GenericScopedHandle(GenericScopedHandle&& other) noexcept : handle_(other.Release()) {}
  GenericScopedHandle& operator=(GenericScopedHandle&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~GenericScopedHandle() { Reset(); }

  [[nodiscard]] HANDLE Get() const noexcept { return handle_; }
  [[nodiscard]] HANDLE Release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
  // Closes the owned handle (keeping the thread's last error) and takes the new one.
  void Reset(HANDLE handle = Traits::Invalid()) noexcept {
    const HANDLE old = std::exchange(handle_, handle);
    if (old != Traits::Invalid() && old != nullptr) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(old);
      ::SetLastError(error);
    }
  }
  explicit operator bool() const noexcept {
    return handle_ != Traits::Invalid() && handle_ != nullptr;
  }

 private:
  HANDLE handle_ = Traits::Invalid();
};

using ScopedHandle = GenericScopedHandle<NullHandleTraits>;
using ScopedFileHandle = GenericScopedHandle<FileHandleTraits>;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_HANDLE_H_
