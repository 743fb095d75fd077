/*
 * Drives ReportCrash end to end against a loopback HTTP server whose request log the test reads
 * back. A fake access violation must produce exactly one POST, with every report field in order
 * and a minidump in its multipart body. Failed and rejected uploads must leave the scratch
 * temporary directory empty as well.
 */
#include "crash/crash_handler.h"

#include <gtest/gtest.h>

#include <string>

#include "crash/crash_report_fields.h"
#include "tests/crash/report_layout.h"
#include "tests/crash/request_log.h"
#include "tests/crash/win_test_support.h"

namespace crash {
namespace {

using crash_test::FakeException;
using crash_test::ReadRequestLog;
using crash_test::ScopedTempDirectory;

TEST(ReportCrashTest, UploadsOneReportAndLeavesNoTemporaryFile) {
  const std::wstring port = crash_test::HttpPort();
  ASSERT_FALSE(port.empty()) << "run beside the loopback test server";
  const std::string log = crash_test::HttpLogPath();
  // Counts the requests already in the log so that only the one made by this test is checked.
  const std::size_t log_start = ReadRequestLog(log).size();
  ScopedTempDirectory temp;

  const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  // The fault address lies inside GetTickCount, so the collected module name is kernel32.dll.
  FakeException exception(EXCEPTION_ACCESS_VIOLATION,
                          reinterpret_cast<void*>(::GetProcAddress(kernel32, "GetTickCount")));
  const std::wstring url = L"http://127.0.0.1:" + port + L"/index.php?do=adderrorlog";
  // The server answers 404: the answer is not examined.
  EXPECT_EQ(ReportCrash(&exception.pointers, url.c_str()), TransferOutcome::kCompleted);

  const std::vector<crash_test::LoggedRequest> requests = ReadRequestLog(log);
  ASSERT_EQ(requests.size(), log_start + 1);
  const crash_test::LoggedRequest& request = requests.back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/index.php?do=adderrorlog");
  // Exactly one Content-Length header is allowed, and it must equal the received body size.
  EXPECT_EQ(request.HeaderValues("Content-Length"),
            std::vector<std::string>{std::to_string(request.body.size())});

  std::string error;
  const std::optional<crash_test::ReportLayout> layout =
      crash_test::ParseReportBody(request.body, error);
  ASSERT_TRUE(layout) << error;
  ASSERT_EQ(layout->texts.size(), kCrashReportFieldCount);
  for (std::size_t i = 0; i < kCrashReportFieldCount; ++i) {
    EXPECT_EQ(layout->texts[i].first, kCrashReportFieldNames[i]);
  }
  // Index 0 is the product name, 4 the faulting module and 6 the exception code, in the field
  // order checked above.
  EXPECT_EQ(layout->texts[0].second, "Varlowen Tessel");
  EXPECT_EQ(layout->texts[4].second, "kernel32.dll");
  EXPECT_EQ(layout->texts[6].second, "0xc0000005");
  EXPECT_EQ(layout->file_field, "dump_file");
  // Dump names carry TempFile's "vl" prefix, and the bytes start with the minidump signature.
  EXPECT_EQ(layout->file_name.substr(0, 2), "vl");
  EXPECT_EQ(layout->file_bytes.substr(0, 4), "MDMP");

  // The message is built only when the expectation fails, so front() is reached only when a file
  // is left over.
  EXPECT_TRUE(temp.Files().empty()) << crash_test::Narrow(temp.Files().front());
}

TEST(ReportCrashTest, UnreachableEndpointStillCleansUp) {
  ScopedTempDirectory temp;
  FakeException exception(EXCEPTION_BREAKPOINT, nullptr);
  // Nothing listens on port 1, so the transfer fails; the ftp scheme is refused before any
  // transfer. Both calls must still remove the dump file.
  EXPECT_EQ(ReportCrash(&exception.pointers, L"http://127.0.0.1:1/index.php?do=adderrorlog"),
            TransferOutcome::kFailed);
  EXPECT_EQ(ReportCrash(&exception.pointers, L"ftp://127.0.0.1/index.php?do=adderrorlog"),
            TransferOutcome::kRejectedUrl);
  EXPECT_TRUE(temp.Files().empty());
}

}  // namespace
}  // namespace crash
