// NtQuerySystemInformation for one information class, with the buffer grown until the answer
// fits: what the process and handle figures of the tests and the browser simulator read.
#ifndef TESSEL_BASE_WIN_SYSTEM_INFORMATION_H_
#define TESSEL_BASE_WIN_SYSTEM_INFORMATION_H_

#include <windows.h>

#include <optional>
#include <vector>

namespace base::win {

inline constexpr ULONG kSystemProcessInformation = 5;
inline constexpr ULONG kSystemHandleInformation = 16;

// The answer for information_class; empty when the call fails or would need more than 64 MiB.
[[nodiscard]] std::vector<unsigned char> QuerySystemInformation(ULONG information_class);

// The values of the handles process pid holds, from the system handle table (which Wine fills
// where its per-process handle count is sometimes empty); nullopt when the table cannot be read.
[[nodiscard]] std::optional<std::vector<HANDLE>> HandlesOfProcess(DWORD pid);

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SYSTEM_INFORMATION_H_
