/*
 * Loads named system DLLs by full path from the system folder and, where the loader supports it,
 * narrows the process's default DLL search.
 */
#include "base/win/system_library.h"

#include <string>

namespace base::win {

ScopedModule LoadSystemLibrary(std::wstring_view name) noexcept {
  if (name.empty() || name.find_first_of(L"\\/:") != std::wstring_view::npos) {
    ::SetLastError(ERROR_INVALID_NAME);
    return ScopedModule();
  }
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  // Zero means the call failed, and a length at or above MAX_PATH means the folder did not fit.
  if (length == 0 || length >= MAX_PATH) return ScopedModule();
  std::wstring path(folder, length);
  path += L'\\';
  path += name;
  // With a full path, LOAD_WITH_ALTERED_SEARCH_PATH makes the DLL's own dependencies search from
  // its folder first.
  return ScopedModule(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

bool RestrictDefaultDllSearch() noexcept {
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  const FARPROC proc = kernel ? ::GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
  if (!proc) return false;
  const auto set =
      reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void (*)()>(proc));
  return set(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR) != FALSE;
}

}  // namespace base::win
