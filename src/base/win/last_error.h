// Helpers for turning Win32 failures into error values.
#ifndef TESSEL_BASE_WIN_LAST_ERROR_H_
#define TESSEL_BASE_WIN_LAST_ERROR_H_

#include <windows.h>

namespace base::win {

// The calling thread's last error as an HRESULT; never S_OK, even when GetLastError() is 0.
[[nodiscard]] HRESULT LastErrorAsHresult() noexcept;

// Keeps the calling thread's last-error value across a scope (logging, clean-up calls).
class PreserveLastError {
 public:
  PreserveLastError() noexcept : error_(::GetLastError()) {}
  PreserveLastError(const PreserveLastError&) = delete;
  PreserveLastError& operator=(const PreserveLastError&) = delete;
  ~PreserveLastError() { ::SetLastError(error_); }

 private:
  DWORD error_;
};

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_LAST_ERROR_H_
