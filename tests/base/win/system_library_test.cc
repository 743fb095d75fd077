#include "base/win/system_library.h"

#include <gtest/gtest.h>

#include <string>

namespace base::win {
namespace {

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, length);
}

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
  return std::wstring(path, length);
}

TEST(SystemLibraryTest, LoadsFromTheSystemFolderOnly) {
  const ScopedModule dbghelp = LoadSystemLibrary(L"dbghelp.dll");
  ASSERT_TRUE(dbghelp);
  EXPECT_EQ(::CompareStringOrdinal(ModulePath(dbghelp.Get()).c_str(), -1,
                                   (SystemFolder() + L"\\dbghelp.dll").c_str(), -1, TRUE),
            CSTR_EQUAL);
}

TEST(SystemLibraryTest, ANameThatIsAPathIsRefused) {
  for (const wchar_t* name : {L"", L"..\\dbghelp.dll", L"sub/dbghelp.dll", L"C:dbghelp.dll",
                              L"\\\\server\\share\\dbghelp.dll"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    ::SetLastError(0);
    EXPECT_FALSE(LoadSystemLibrary(name));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  }
}

TEST(SystemLibraryTest, ADllPlantedInTheCurrentFolderIsNotLoaded) {
  // A copy of a system DLL under a name the system folder does not have, in the current folder:
  // loading by bare name finds it there; the system-folder load does not.
  wchar_t temp[MAX_PATH];
  ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring folder =
      std::wstring(temp) + L"tessel_planted_" + std::to_wstring(::GetCurrentProcessId());
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr) ||
              ::GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring planted = folder + L"\\tessel_planted.dll";
  ASSERT_TRUE(::CopyFileW((SystemFolder() + L"\\version.dll").c_str(), planted.c_str(), FALSE));
  wchar_t previous[MAX_PATH];
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
  {
    const ScopedModule by_bare_name(::LoadLibraryW(L"tessel_planted.dll"));
    EXPECT_TRUE(by_bare_name) << "the plant is loadable from the current folder";
    EXPECT_FALSE(LoadSystemLibrary(L"tessel_planted.dll"));
  }
  // (RestrictDefaultDllSearch has no test here: Wine 8 takes the call and still finds a bare
  // name in the current folder.)
  ::SetCurrentDirectoryW(previous);
  ::DeleteFileW(planted.c_str());
  ::RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace base::win
