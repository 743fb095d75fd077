// Starts a program of the build tree as a separate process, the way a test needs it: optionally
// from a copy in a fresh directory (so that files it writes beside itself, such as debug.log, are
// the test's own), with its standard error captured to a file.
#ifndef TESSEL_TESTS_SUPPORT_TEST_PROGRAM_H_
#define TESSEL_TESTS_SUPPORT_TEST_PROGRAM_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "base/win/launched_process.h"
#include "tests/support/scoped_temp_dir.h"

namespace test_support {

// A path of the build tree as the build system wrote it (a Linux path when cross-built) in the
// form this process can open (under Wine, the Z: drive maps the Linux root).
[[nodiscard]] std::wstring BuildTreePath(const char* path);

// The test program's own directory, without a trailing backslash.
[[nodiscard]] std::wstring OwnDirectory();

// The whole content of a file ("" when it cannot be read).
[[nodiscard]] std::string ReadFileText(const std::wstring& path);

class TestProgram {
 public:
  struct Options {
    // Run a copy placed in a fresh directory (directory()); else run program_path itself.
    bool copy_to_fresh_directory = true;
    // The current directory of the process; empty: directory().
    std::wstring working_directory;
  };

  // Starts "<program>" arguments. Null when the copy or the start failed.
  static std::unique_ptr<TestProgram> Start(const std::wstring& program_path,
                                            const std::wstring& arguments, const Options& options);
  static std::unique_ptr<TestProgram> Start(const std::wstring& program_path,
                                            const std::wstring& arguments) {
    return Start(program_path, arguments, Options());
  }

  TestProgram(const TestProgram&) = delete;
  TestProgram& operator=(const TestProgram&) = delete;
  // Ends the process if it still runs.
  ~TestProgram();

  // The exit code, or nothing when the process still runs after timeout_ms.
  [[nodiscard]] std::optional<DWORD> WaitForExit(DWORD timeout_ms);
  void Terminate();

  [[nodiscard]] DWORD pid() const noexcept { return process_.id(); }
  [[nodiscard]] HANDLE process() const noexcept { return process_.process(); }
  // The fresh directory (holding the copy, stderr.txt and whatever the program writes there).
  [[nodiscard]] const std::wstring& directory() const noexcept { return directory_.path(); }
  [[nodiscard]] std::wstring program_path() const { return program_path_; }

  // What the program wrote to standard error so far.
  [[nodiscard]] std::string ReadStandardError() const;
  // "debug.log" beside the program.
  [[nodiscard]] std::string ReadDebugLog() const;

 private:
  TestProgram() = default;

  ScopedTempDir directory_;
  std::wstring program_path_;
  std::wstring stderr_path_;
  base::win::LaunchedProcess process_;
};

}  // namespace test_support

#endif  // TESSEL_TESTS_SUPPORT_TEST_PROGRAM_H_
