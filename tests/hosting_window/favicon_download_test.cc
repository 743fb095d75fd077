// Favicon downloads before any network: the temporary file they need, and which files the window
// accepts back as theirs.
#include "hosting_window/favicon_download.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/scoped_temp_dir.h"

namespace favicon_download {
namespace {

// Sets TMP (which GetTempPathW reads first) for the scope.
class ScopedTempVariable {
 public:
  explicit ScopedTempVariable(const std::wstring& value) {
    wchar_t old[MAX_PATH + 1] = {};
    had_ = ::GetEnvironmentVariableW(L"TMP", old, MAX_PATH) > 0;
    old_ = old;
    ::SetEnvironmentVariableW(L"TMP", value.c_str());
  }
  ~ScopedTempVariable() { ::SetEnvironmentVariableW(L"TMP", had_ ? old_.c_str() : nullptr); }

 private:
  bool had_ = false;
  std::wstring old_;
};

TEST(FavIconDownloadTest, NoTemporaryFileNoDownload) {
  // A folder that does not exist: GetTempFileNameW fails, and nothing is started.
  const ScopedTempVariable tmp(L"C:\\no such folder\\for icons");
  EXPECT_FALSE(Start(nullptr, 1, L"http://127.0.0.1:1/favicon.ico"));
}

TEST(FavIconDownloadTest, OnlyExistingTemporaryFilesAreDownloadFiles) {
  const test_support::ScopedTempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::wstring folder = dir.path();
  auto make_file = [&](const wchar_t* name) {
    const std::wstring path = folder + L"\\" + name;
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return path;
  };
  const std::wstring folder_named_tmp = folder + L"\\dir.tmp";
  ::CreateDirectoryW(folder_named_tmp.c_str(), nullptr);
  struct Case {
    std::wstring path;
    bool accepted;
  };
  const Case kCases[] = {
      {make_file(L"tsl1.tmp"), true},
      {make_file(L"tsl2.TMP"), true},
      {make_file(L"tsl3.ico"), false},
      {make_file(L"tmp"), false},
      {folder + L"\\missing.tmp", false},
      {folder_named_tmp, false},
      {L"", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.path.c_str());
    EXPECT_EQ(IsDownloadFile(c.path), c.accepted);
  }
}

}  // namespace
}  // namespace favicon_download
