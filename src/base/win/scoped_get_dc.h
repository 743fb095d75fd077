// A window's device context from GetDC (null window: the screen), given back by ReleaseDC.
#ifndef TESSEL_BASE_WIN_SCOPED_GET_DC_H_
#define TESSEL_BASE_WIN_SCOPED_GET_DC_H_

#include <windows.h>

namespace base::win {

class ScopedGetDc {
 public:
  explicit ScopedGetDc(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
  ScopedGetDc(const ScopedGetDc&) = delete;
  ScopedGetDc& operator=(const ScopedGetDc&) = delete;
  ~ScopedGetDc() {
    if (dc_) ::ReleaseDC(window_, dc_);
  }

  [[nodiscard]] HDC Get() const noexcept { return dc_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SCOPED_GET_DC_H_
