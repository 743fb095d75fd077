/*
 * Checks that LastErrorAsHresult turns the thread's last error into an HRESULT and never into
 * success, and that PreserveLastError puts back on scope exit the value it found.
 */
#include "base/win/last_error.h"

#include <gtest/gtest.h>

namespace base::win {
namespace {

TEST(LastErrorTest, NeverReportsSuccess) {
  struct Case {
    DWORD error;
    HRESULT expected;
  };
  const Case cases[] = {
      {ERROR_SUCCESS, E_FAIL},
      {ERROR_FILE_NOT_FOUND, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {ERROR_PIPE_BUSY, HRESULT_FROM_WIN32(ERROR_PIPE_BUSY)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ::SetLastError(c.error);
    EXPECT_EQ(LastErrorAsHresult(), c.expected);
  }
}

TEST(LastErrorTest, PreserveLastErrorRestoresTheValue) {
  ::SetLastError(ERROR_ACCESS_DENIED);
  {
    PreserveLastError keep;
    ::SetLastError(ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace base::win
