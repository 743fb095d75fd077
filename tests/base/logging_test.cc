/*
 * Checks the text form of a log record, the file-name trimming and severity names that go into it,
 * and that failed checks end the process with their message.
 */
#include "base/logging.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(LoggingTest, RecordFormat) {
  // LogTime is month, day, hour, minute, second, each printed as two digits, so 3, 7, 9, 5, 1
  // prints as "0307/090501". The message follows "] " and a newline ends the record even when the
  // message is empty.
  const LogTime t{3, 7, 9, 5, 1};
  EXPECT_EQ(FormatLogRecord(t, LOG_WARNING, "ipc_channel_win.cc", 123, "failed to create pipe: 2"),
            "[0307/090501:WARNING:ipc_channel_win.cc(123)] failed to create pipe: 2\n");
  EXPECT_EQ(FormatLogRecord(LogTime{12, 31, 23, 59, 59}, LOG_ERROR_REPORT, "a.cc", 1, ""),
            "[1231/235959:ERROR_REPORT:a.cc(1)] \n");
}

TEST(LoggingTest, FileBaseName) {
  // Both backslash and slash end a directory, and a path ending in a separator has an empty base
  // name.
  const std::pair<const char*, const char*> cases[] = {
      {"c:\\src\\ipc\\ipc_channel_win.cc", "ipc_channel_win.cc"},
      {"/work/src/base/pickle.cc", "pickle.cc"},
      {"pickle.cc", "pickle.cc"},
      {"dir\\", ""},
  };
  for (const auto& [path, base] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(LogFileBaseName(path), base);
  }
}

TEST(LoggingTest, SeverityNames) {
  EXPECT_EQ(LogSeverityName(LOG_INFO), "INFO");
  EXPECT_EQ(LogSeverityName(LOG_WARNING), "WARNING");
  EXPECT_EQ(LogSeverityName(LOG_ERROR), "ERROR");
  EXPECT_EQ(LogSeverityName(LOG_ERROR_REPORT), "ERROR_REPORT");
  EXPECT_EQ(LogSeverityName(LOG_FATAL), "FATAL");
}

TEST(LoggingDeathTest, FailedCheckStopsTheProcess) {
  // EXPECT_DEATH matches its second argument as a regular expression, hence the escaped
  // parentheses. CheckNe appends both values as "(a vs. b)".
  EXPECT_DEATH(Check(false, "handle_. "), "Check failed: handle_. ");
  EXPECT_DEATH(CheckNe(-1, -1, "capacity_ != kCapacityReadOnly"),
               "Check failed: capacity_ != kCapacityReadOnly \\(-1 vs. -1\\)");
}

}  // namespace
}  // namespace base
