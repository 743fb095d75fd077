// One move-only owner for every Win32 resource that is a single value closed by one function.
// Traits give the value's type, its empty value, which values are no resource at all, and how a
// resource is closed:
//
//   struct Traits {
//     using Handle = HMODULE;
//     static Handle Invalid() noexcept;         // what an empty owner holds and Release leaves
//     static bool IsValid(Handle h) noexcept;   // false for every "no resource" value
//     static void Close(Handle h) noexcept;     // called once for each valid value
//   };
#ifndef TESSEL_BASE_WIN_SCOPED_GENERIC_H_
#define TESSEL_BASE_WIN_SCOPED_GENERIC_H_

#include <windows.h>

#include <utility>

namespace base::win {

template <class Traits>
class ScopedGeneric {
 public:
  using Handle = typename Traits::Handle;

  ScopedGeneric() noexcept = default;
  explicit ScopedGeneric(Handle handle) noexcept : handle_(handle) {}
  ScopedGeneric(ScopedGeneric&& other) noexcept : handle_(other.Release()) {}
  ScopedGeneric& operator=(ScopedGeneric&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ScopedGeneric(const ScopedGeneric&) = delete;
  ScopedGeneric& operator=(const ScopedGeneric&) = delete;
  ~ScopedGeneric() { Reset(); }

  [[nodiscard]] Handle Get() const noexcept { return handle_; }
  // Gives the resource to the caller; this owner is left empty.
  [[nodiscard]] Handle Release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
  // Closes the owned resource and takes `handle`. The thread's last error is kept, so that a
  // caller may reset an owner between a failing call and its GetLastError().
  void Reset(Handle handle = Traits::Invalid()) noexcept {
    const Handle old = std::exchange(handle_, handle);
    if (old != handle && Traits::IsValid(old)) {
      const DWORD error = ::GetLastError();
      Traits::Close(old);
      ::SetLastError(error);
    }
  }
  explicit operator bool() const noexcept { return Traits::IsValid(handle_); }

 private:
  Handle handle_ = Traits::Invalid();
};

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_GENERIC_H_
