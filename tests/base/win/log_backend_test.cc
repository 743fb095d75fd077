// The diagnostic log's Windows backend, seen from outside: log_writer.exe runs as a separate
// process from a copy in a fresh directory, and the test reads the files it leaves.
#include "base/win/log_backend.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/win/scoped_handle.h"
#include "tests/support/scoped_temp_dir.h"
#include "tests/support/test_program.h"

namespace base::win {
namespace {

using test_support::ReadFileText;
using test_support::ScopedTempDir;
using test_support::TestProgram;

constexpr DWORD kTimeoutMs = 30000;

std::wstring WriterPath() { return test_support::BuildTreePath(TESSEL_LOG_WRITER); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The message of a well-formed record of the given severity, or "" when the line is not one.
std::string RecordMessage(const std::string& line, const std::string& severity) {
  static const std::regex pattern(
      R"(^\[(\d{2})(\d{2})/(\d{2})(\d{2})(\d{2}):([A-Z_]+):log_writer_main\.cc\(\d+\)\] (.*)$)");
  std::smatch match;
  if (!std::regex_match(line, match, pattern) || match[6] != severity) return "";
  return match[7];
}

TEST(LogBackendTest, NamesOfTheFileAndTheMutex) {
  EXPECT_EQ(LogFileBesideModule(L"C:\\Program Files\\Tessel\\tessel_iehost.exe"),
            L"C:\\Program Files\\Tessel\\debug.log");
  EXPECT_EQ(LogFileBesideModule(L"tessel_iehost.exe"), L"debug.log");
  EXPECT_EQ(LogMutexName(L"C:\\Program Files\\Tessel\\debug.log"),
            L"Global\\C:/Program Files/Tessel/debug.log");
}

TEST(LogBackendTest, WarningsGoToTheFileOnlyErrorsAlsoToStandardError) {
  struct Case {
    const wchar_t* severity;
    const char* record_severity;
    bool on_standard_error;
  };
  const Case cases[] = {{L"warning", "WARNING", false}, {L"error", "ERROR", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record_severity);
    auto writer = TestProgram::Start(WriterPath(), std::wstring(c.severity) + L" 2 hello");
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->WaitForExit(kTimeoutMs), 0u);  // 3 would mean a changed last error
    const std::string log = writer->ReadDebugLog();
    const std::vector<std::string> lines = Lines(log);
    ASSERT_EQ(lines.size(), 2u) << log;
    EXPECT_EQ(RecordMessage(lines[0], c.record_severity), "hello 0");
    EXPECT_EQ(RecordMessage(lines[1], c.record_severity), "hello 1");
    EXPECT_EQ(writer->ReadStandardError(), c.on_standard_error ? log : "");
  }
}

TEST(LogBackendTest, AFatalRecordIsWrittenThenABreakpointEndsTheProcess) {
  auto writer = TestProgram::Start(WriterPath(), L"fatal 1 gone");
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->WaitForExit(kTimeoutMs), static_cast<DWORD>(EXCEPTION_BREAKPOINT));
  const std::vector<std::string> lines = Lines(writer->ReadDebugLog());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(RecordMessage(lines[0], "FATAL"), "gone 0");
  EXPECT_EQ(writer->ReadStandardError(), lines[0] + "\n");
}

TEST(LogBackendTest, TwoProcessesAppendToOneFileWithoutInterleaving) {
  constexpr int kRecords = 1500;
  const std::string long_text(300, 'a');
  const std::wstring arguments = L"warning " + std::to_wstring(kRecords) + L" ";
  // Both writers wait for one event, so that they write at the same time whatever each one's
  // start costs.
  const std::wstring gate_name =
      L"Local\\tessel_log_writers_" + std::to_wstring(::GetCurrentProcessId());
  const base::win::ScopedHandle gate(::CreateEventW(nullptr, TRUE, FALSE, gate_name.c_str()));
  ASSERT_TRUE(gate);
  auto first =
      TestProgram::Start(WriterPath(), arguments + std::wstring(300, L'a') + L" " + gate_name);
  ASSERT_NE(first, nullptr);
  // The second process runs the same copy, so it shares the directory and the file.
  TestProgram::Options same_copy;
  same_copy.copy_to_fresh_directory = false;
  auto second = TestProgram::Start(first->program_path(), arguments + L"b " + gate_name, same_copy);
  ASSERT_NE(second, nullptr);
  ::SetEvent(gate.Get());
  EXPECT_EQ(first->WaitForExit(kTimeoutMs), 0u);
  EXPECT_EQ(second->WaitForExit(kTimeoutMs), 0u);
  const std::vector<std::string> lines = Lines(first->ReadDebugLog());
  ASSERT_EQ(lines.size(), 2u * kRecords);
  std::map<std::string, int> next;  // per writer, records arrive in order
  next[long_text] = 0;
  next["b"] = 0;
  for (const std::string& line : lines) {
    const std::string message = RecordMessage(line, "WARNING");
    const std::size_t space = message.rfind(' ');
    ASSERT_NE(space, std::string::npos) << "not a whole record: " << line.substr(0, 80);
    const std::string text = message.substr(0, space);
    ASSERT_EQ(next.count(text), 1u) << line.substr(0, 80);
    EXPECT_EQ(message.substr(space + 1), std::to_string(next[text]++));
  }
  // The writers ran at the same time (else the file proves nothing): their records alternate.
  int switches = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    switches += (lines[i].find("] b ") == std::string::npos) !=
                (lines[i - 1].find("] b ") == std::string::npos);
  }
  EXPECT_GT(switches, 1);
  EXPECT_EQ(next[long_text], kRecords);
  EXPECT_EQ(next["b"], kRecords);
}

TEST(LogBackendTest, WritersWaitForTheNamedMutexForABoundedTime) {
  // A first run makes the copy; the mutex is then taken before a second run of that copy.
  auto probe = TestProgram::Start(WriterPath(), L"warning 0 none");
  ASSERT_NE(probe, nullptr);
  ASSERT_EQ(probe->WaitForExit(kTimeoutMs), 0u);
  const std::wstring log_path = LogFileBesideModule(probe->program_path());
  ScopedHandle mutex(::CreateMutexW(nullptr, TRUE, LogMutexName(log_path).c_str()));
  ASSERT_TRUE(mutex);
  TestProgram::Options same_copy;
  same_copy.copy_to_fresh_directory = false;
  auto writer = TestProgram::Start(probe->program_path(), L"warning 1 waited", same_copy);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->WaitForExit(500), std::nullopt);  // blocked on our mutex
  EXPECT_EQ(ReadFileText(log_path), "");
  ::ReleaseMutex(mutex.Get());
  EXPECT_EQ(writer->WaitForExit(kTimeoutMs), 0u);
  const std::vector<std::string> lines = Lines(ReadFileText(log_path));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(RecordMessage(lines[0], "WARNING"), "waited 0");

  // A mutex that is never given back (another program holding it) delays a record, and the
  // record is written all the same.
  ASSERT_EQ(::WaitForSingleObject(mutex.Get(), 0), WAIT_OBJECT_0);
  auto held = TestProgram::Start(probe->program_path(), L"warning 1 written", same_copy);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->WaitForExit(kTimeoutMs), 0u);
  const std::vector<std::string> after = Lines(ReadFileText(log_path));
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(RecordMessage(after[1], "WARNING"), "written 0");
  ::ReleaseMutex(mutex.Get());
}

TEST(LogBackendTest, WithoutTheExecutablesDirectoryNothingGoesToAFile) {
  // A directory named debug.log stands in for a file that cannot be opened for writing. The
  // current folder is not a place for the log: nothing is written there, and errors still reach
  // standard error.
  ScopedTempDir current;
  auto first = TestProgram::Start(WriterPath(), L"warning 0 none");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->WaitForExit(kTimeoutMs), 0u);
  const std::wstring beside = LogFileBesideModule(first->program_path());
  ::DeleteFileW(beside.c_str());
  ASSERT_TRUE(::CreateDirectoryW(beside.c_str(), nullptr));

  TestProgram::Options options;
  options.copy_to_fresh_directory = false;
  options.working_directory = current.path();
  auto writer = TestProgram::Start(first->program_path(), L"error 1 lost", options);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->WaitForExit(kTimeoutMs), 0u);
  EXPECT_EQ(::GetFileAttributesW(current.Child(L"debug.log").c_str()), INVALID_FILE_ATTRIBUTES);
  const std::vector<std::string> error_lines = Lines(writer->ReadStandardError());
  ASSERT_EQ(error_lines.size(), 1u);
  EXPECT_EQ(RecordMessage(error_lines[0], "ERROR"), "lost 0");
  ::RemoveDirectoryW(beside.c_str());
}

}  // namespace
}  // namespace base::win
