// Owners of kernel handles. Files and pipes fail as INVALID_HANDLE_VALUE, events and threads as
// null; each owner knows which.
#ifndef TESSEL_TESTS_SUPPORT_STANDIN_CONTROL_SCOPED_HANDLE_H_
#define TESSEL_TESTS_SUPPORT_STANDIN_CONTROL_SCOPED_HANDLE_H_

#include <windows.h>

#include <utility>

namespace standin {

struct FileHandleTraits {
  static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
};
struct KernelHandleTraits {
  static HANDLE Invalid() noexcept { return nullptr; }
};

template <class Traits>
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h = Traits::Invalid()) noexcept : h_(h) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : h_(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~ScopedHandle() { Reset(); }

  [[nodiscard]] HANDLE Get() const noexcept { return h_; }
  [[nodiscard]] HANDLE Release() noexcept { return std::exchange(h_, Traits::Invalid()); }
  void Reset(HANDLE h = Traits::Invalid()) noexcept {
    const HANDLE old = std::exchange(h_, h);
    if (old != Traits::Invalid() && old != nullptr && old != INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(old);
      ::SetLastError(error);
    }
  }
  explicit operator bool() const noexcept { return h_ != Traits::Invalid(); }

 private:
  HANDLE h_;
};

using ScopedFile = ScopedHandle<FileHandleTraits>;
using ScopedKernelHandle = ScopedHandle<KernelHandleTraits>;

}  // namespace standin

#endif  // TESSEL_TESTS_SUPPORT_STANDIN_CONTROL_SCOPED_HANDLE_H_
