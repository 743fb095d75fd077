#include "base/win/launch_process.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <optional>

#include <string>
#include <vector>

#include "base/win/scoped_local_memory.h"
#include "tests/support/test_program.h"

namespace base::win {
namespace {

// How a child would read back a command line: CommandLineToArgvW, as the C runtime reads it.
std::vector<std::wstring> Split(const std::wstring& command_line) {
  int count = 0;
  const ScopedLocalMemory<LPWSTR*> argv(::CommandLineToArgvW(command_line.c_str(), &count));
  return std::vector<std::wstring>(argv.Get(), argv.Get() + count);
}

TEST(LaunchProcessTest, QuotedArgumentsReadBackUnchanged) {
  const std::wstring cases[] = {
      L"plain",
      L"",
      L"two words",
      L"tab\there",
      L"say \"hi\"",
      L"C:\\Program Files\\",     // a trailing backslash before the closing quote
      L"a\\\\\"b",                // backslashes before a quote
      L"\\\\server\\share\\x y",  // leading backslashes stay literal
      L"--gtest_filter=A.*",
      L"\"",
  };
  for (const std::wstring& argument : cases) {
    SCOPED_TRACE(testing::Message() << "argument of " << argument.size() << " characters");
    const std::vector<std::wstring> argv = Split(L"prog.exe " + QuoteArgument(argument) + L" next");
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_EQ(argv[1], argument);
    EXPECT_EQ(argv[2], L"next");
  }
  EXPECT_EQ(QuoteArgument(L"plain"), L"plain");
  EXPECT_EQ(Split(L"p " + JoinArguments({L"a b", L"", L"c"})),
            (std::vector<std::wstring>{L"p", L"a b", L"", L"c"}));
}

// log_writer.exe exits 2 unless it gets exactly three arguments, and writes nothing for a count
// of 0: its exit code shows how the command line arrived.
std::wstring LogWriter() { return test_support::BuildTreePath(TESSEL_LOG_WRITER); }

TEST(LaunchProcessTest, StartsTheProgramWithItsArgumentsAndReportsTheExitCode) {
  const struct {
    const wchar_t* arguments;
    DWORD exit_code;
  } cases[] = {
      {L"warning 0 \"one argument\"", 0},
      {L"warning 0 one argument", 2},
      {L"", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arguments);
    LaunchedProcess process;
    ASSERT_EQ(LaunchProcess(LogWriter(), c.arguments, LaunchOptions(), process), S_OK);
    ASSERT_TRUE(process);
    EXPECT_NE(process.id(), 0u);
    EXPECT_NE(process.thread(), nullptr);
    ASSERT_TRUE(process.Wait(30000));
    EXPECT_EQ(process.ExitCode(), c.exit_code);
  }
}

TEST(LaunchProcessTest, AProgramThatCannotStartLeavesTheOwnerAlone) {
  LaunchedProcess process;
  ASSERT_EQ(LaunchProcess(LogWriter(), L"warning 0 x", LaunchOptions(), process), S_OK);
  const HANDLE before = process.process();
  const HRESULT result = LaunchProcess(L"Z:\\no\\such\\program.exe", L"", LaunchOptions(), process);
  EXPECT_TRUE(FAILED(result));
  EXPECT_EQ(process.process(), before);
  EXPECT_TRUE(process.Wait(30000));
}

constexpr wchar_t kChildVariable[] = L"TESSEL_LAUNCH_PROCESS_CHILD";

TEST(LaunchProcessTest, ExitCodeIsEmptyWhileTheProcessRunsAndTerminateEndsIt) {
  // This test program again, as a child that only waits (see LaunchProcessChild below).
  wchar_t self[MAX_PATH] = {};
  ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  ASSERT_TRUE(::SetEnvironmentVariableW(kChildVariable, L"1"));
  LaunchedProcess process;
  const HRESULT started =
      LaunchProcess(self, L"--gtest_filter=LaunchProcessChild.*", LaunchOptions(), process);
  ::SetEnvironmentVariableW(kChildVariable, nullptr);
  ASSERT_EQ(started, S_OK);
  EXPECT_FALSE(process.Wait(200));
  EXPECT_EQ(process.ExitCode(), std::nullopt);
  process.Terminate(77, 30000);
  EXPECT_EQ(process.ExitCode(), 77u);
}

// Does nothing unless started by the test above, where it waits to be ended.
TEST(LaunchProcessChild, WaitsToBeEnded) {
  if (::GetEnvironmentVariableW(kChildVariable, nullptr, 0) == 0) return;
  ::Sleep(60000);
}

}  // namespace
}  // namespace base::win
