// Move-only owners of the Win32 handles the crash reporter opens.
#ifndef TESSEL_CRASH_SCOPED_HANDLE_H_
#define TESSEL_CRASH_SCOPED_HANDLE_H_

#include <windows.h>

#include <utility>

namespace crash {

// Traits supplies the handle type, the invalid value and the close function, so one ownership
// logic serves kernel handles, files and libraries, whose failure values differ.
template <class Traits>
class ScopedHandle {
 public:
  using Handle = typename Traits::Handle;

  ScopedHandle() noexcept = default;
  explicit ScopedHandle(Handle handle) noexcept : handle_(handle) {}
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    // On a self-move, Release leaves the invalid value and returns the handle, so Reset gets that
    // same handle back and closes nothing.
    Reset(other.Release());
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { Reset(); }

  [[nodiscard]] Handle Get() const noexcept { return handle_; }
  [[nodiscard]] Handle Release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
  // Closes the owned handle (keeping the thread's last error) and takes `handle`.
  void Reset(Handle handle = Traits::Invalid()) noexcept {
    const Handle old = std::exchange(handle_, handle);
    if (old != Traits::Invalid()) {
      // A caller that reads GetLastError after a failed call, with a handle going out of scope in
      // between, still sees that call's code and not one set by the close.
      const DWORD error = ::GetLastError();
      Traits::Close(old);
      ::SetLastError(error);
    }
  }
  explicit operator bool() const noexcept { return handle_ != Traits::Invalid(); }

 private:
  Handle handle_ = Traits::Invalid();
};

// Handles that fail as null: events, threads.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle handle) noexcept { ::CloseHandle(handle); }
};

// Handles that fail as INVALID_HANDLE_VALUE: files.
struct FileHandleTraits {
  using Handle = HANDLE;
  // CreateFileW returns INVALID_HANDLE_VALUE on failure; a null handle taken by a FileHandle
  // counts as owned and is passed to CloseHandle.
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) noexcept { ::CloseHandle(handle); }
};

struct LibraryTraits {
  using Handle = HMODULE;
  static Handle Invalid() noexcept { return nullptr; }
  // Each owned module gives back one of its references through FreeLibrary.
  static void Close(Handle handle) noexcept { ::FreeLibrary(handle); }
};

using KernelHandle = ScopedHandle<KernelHandleTraits>;
using FileHandle = ScopedHandle<FileHandleTraits>;
using ScopedLibrary = ScopedHandle<LibraryTraits>;

}  // namespace crash

#endif  // TESSEL_CRASH_SCOPED_HANDLE_H_
