// The process-wide environment flags: detected once on the main thread at start-up, before any
// other thread reads them, and fixed from then on.
#ifndef TESSEL_EMBEDDING_WIN_ENVIRONMENT_H_
#define TESSEL_EMBEDDING_WIN_ENVIRONMENT_H_

#include <string>

#include "embedding/environment_flags.h"

namespace embedding {

// Reads the Windows version and the file version of the installed "iexplore.exe" (under the
// Program Files folder) and stores the flags they give. Returns them.
EnvironmentFlags DetectEnvironment();

// The flags stored by DetectEnvironment (all false before it ran).
[[nodiscard]] EnvironmentFlags Environment() noexcept;

// "major.minor.build.revision" of the file's fixed version record; empty when the file has none.
[[nodiscard]] std::wstring GetFileVersionText(const std::wstring& path);

}  // namespace embedding

#endif  // TESSEL_EMBEDDING_WIN_ENVIRONMENT_H_
