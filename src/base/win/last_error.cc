/*
 * Maps the thread's last error to an HRESULT, with E_FAIL when none is set.
 */
#include "base/win/last_error.h"

namespace base::win {

HRESULT LastErrorAsHresult() noexcept {
  const DWORD error = ::GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace base::win
