// Loading the program's run-time DLLs and setting where the loader looks for DLLs at all.
//
// A DLL loaded by bare name is searched for in the application folder, the current folder and the
// PATH, where anyone who can write a file may plant one. The program's run-time DLLs are system
// DLLs: they are loaded from the system folder by full path, and the process's default search is
// cut down to the system folder and the application folder.
#ifndef TESSEL_BASE_WIN_SYSTEM_LIBRARY_H_
#define TESSEL_BASE_WIN_SYSTEM_LIBRARY_H_

#include <windows.h>

#include <string_view>

#include "base/win/scoped_module.h"

namespace base::win {

// Loads the system DLL name (a bare file name, "dbghelp.dll") from the system folder. Null, with
// ERROR_INVALID_NAME, when name holds a path separator, a drive colon or is empty.
[[nodiscard]] ScopedModule LoadSystemLibrary(std::wstring_view name) noexcept;

// SetDefaultDllDirectories(system folder | application folder) when the system has it (Windows 7
// only with update KB2533623); true when it was set.
bool RestrictDefaultDllSearch() noexcept;

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_SYSTEM_LIBRARY_H_
