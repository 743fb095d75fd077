/*
 * Checks PostReport against a loopback test server whose port and request log path come from the
 * environment. The fixture notes how many requests the shared log already holds at SetUp, so
 * NewRequests returns only those made by the current test. Post builds a TransferRequest that
 * writes the answer to response_, and it times the call. The tests cover the exact body and
 * headers sent, refusal of other schemes and of plain HTTP to other hosts before any connection,
 * no redirect following or cookies, and unreachable or silent servers ending near their limit.
 */
#include "crash/report_transfer.h"

#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "crash/crash_handler.h"
#include "crash/crash_report_format.h"
#include "crash/temp_file.h"
#include "tests/crash/request_log.h"
#include "tests/crash/win_test_support.h"

namespace crash {
namespace {

using crash_test::LoggedRequest;
using crash_test::ReadRequestLog;
using crash_test::ScopedTempDirectory;

// temp_ is declared before response_, so it is constructed first and destroyed last: the directory
// it removes at destruction outlives the response file.
class ReportTransferTest : public testing::Test {
 protected:
  void SetUp() override {
    // Without the port, every URL built by Url would lack one, so the test stops here instead of
    // failing later for a reason that misleads.
    ASSERT_FALSE(crash_test::HttpPort().empty()) << "run beside the loopback test server";
    log_path_ = crash_test::HttpLogPath();
    // The log is appended to across tests; its size here is the offset NewRequests starts from.
    log_start_ = ReadRequestLog(log_path_).size();
  }

  std::wstring Url(const std::wstring& path) const {
    return L"http://127.0.0.1:" + crash_test::HttpPort() + path;
  }

  // Requests the server logged since the test began.
  std::vector<LoggedRequest> NewRequests() const {
    std::vector<LoggedRequest> all = ReadRequestLog(log_path_);
    // With 5 entries at SetUp and 6 now, this yields only the sixth.
    return {all.begin() + static_cast<std::ptrdiff_t>(log_start_), all.end()};
  }

  // Posts `body` and reports the time it took.
  TransferOutcome Post(const std::wstring& url, const std::string& body, unsigned long limit_ms,
                       double& seconds) {
    TransferRequest request;
    // request.url points into the caller's string, which stays alive for the whole PostReport
    // call.
    request.url = url.c_str();
    request.response_path = response_.path();
    request.limit_ms = limit_ms;
    request.body = body;
    // A steady clock, so a change of the wall clock during the transfer cannot skew the measured
    // time.
    const auto start = std::chrono::steady_clock::now();
    const TransferOutcome outcome = PostReport(request);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
  }

  ScopedTempDirectory temp_;
  TempFile response_;
  std::string log_path_;
  std::size_t log_start_ = 0;
};

TEST_F(ReportTransferTest, PostsTheBodyWithItsHeadersAndKeepsTheAnswer) {
  ASSERT_TRUE(response_.Create());
  std::string body = "--x\r\nbinary\0\xff\x80 bytes\r\n";
  body += std::string(300000, 'b');  // larger than one socket buffer
  double seconds = 0;
  ASSERT_EQ(Post(Url(L"/echo?do=adderrorlog"), body, kTransferLimitMs, seconds),
            TransferOutcome::kCompleted);
  std::cout << "upload of " << body.size() << " bytes: " << seconds << " s\n";

  const std::vector<LoggedRequest> requests = NewRequests();
  // Exactly one logged request: the body went in a single POST with no second attempt.
  ASSERT_EQ(requests.size(), 1u);
  const LoggedRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/echo?do=adderrorlog");
  EXPECT_EQ(request.body, body);
  // A single Content-Length equal to the body size, so the body was not sent in chunks.
  EXPECT_EQ(request.HeaderValues("Content-Length"),
            std::vector<std::string>{std::to_string(body.size())});
  EXPECT_EQ(request.HeaderValues("Content-Type"),
            std::vector<std::string>{
                "multipart/form-data; boundary=---------------------------7d9114302a0cb6"});
  EXPECT_EQ(request.HeaderValues("Pragma"), std::vector<std::string>{"no-cache"});
  EXPECT_EQ(request.HeaderValues("Cache-Control"), std::vector<std::string>{"no-cache"});
  EXPECT_EQ(request.HeaderValues("Connection"), std::vector<std::string>{"close"});
  EXPECT_EQ(request.HeaderValues("Accept"), std::vector<std::string>{"*/*"});
  EXPECT_EQ(request.HeaderValues("Accept-Encoding"), std::vector<std::string>{"gzip, deflate"});
  // The server's answer (the echo of the request) lands in the response file.
  EXPECT_NE(crash_test::ReadWholeFile(response_.path()).find("\"method\": \"POST\""),
            std::string::npos);
}

TEST_F(ReportTransferTest, OnlyHttpAddressesAreUsed) {
  ASSERT_TRUE(response_.Create());
  const std::wstring port = crash_test::HttpPort();
  // A scheme other than http, a string with no scheme and an empty string must all be refused.
  const std::wstring urls[] = {
      L"ftp://127.0.0.1:" + port + L"/index.php?do=adderrorlog",
      L"file:///C:/windows/win.ini",
      L"gopher://127.0.0.1:" + port + L"/",
      L"127.0.0.1:" + port + L"/index.php",
      L"",
  };
  for (const std::wstring& url : urls) {
    SCOPED_TRACE(crash_test::Narrow(url));
    double seconds = 0;
    EXPECT_EQ(Post(url, "body", kTransferLimitMs, seconds), TransferOutcome::kRejectedUrl);
  }
  // Refusal comes before any connection, so the server logged nothing.
  EXPECT_TRUE(NewRequests().empty());
}

TEST_F(ReportTransferTest, PlainHttpOnlyToALoopbackAddress) {
  ASSERT_TRUE(response_.Create());
  // Refused before any connection: a report (a memory dump) never crosses a network in clear.
  for (const wchar_t* url : {L"http://crash.example.com/index.php?do=adderrorlog",
                             L"http://10.0.0.1:8080/index.php?do=adderrorlog",
                             L"http://127.example.com/index.php?do=adderrorlog"}) {
    SCOPED_TRACE(crash_test::Narrow(url));
    double seconds = 0;
    // A public name, a private address and a name that merely starts with 127 are all refused.
    EXPECT_EQ(Post(url, "body", kTransferLimitMs, seconds), TransferOutcome::kRejectedUrl);
  }
  EXPECT_TRUE(NewRequests().empty());
}

TEST_F(ReportTransferTest, NoRedirectIsFollowedAndNoCookieSent) {
  ASSERT_TRUE(response_.Create());
  // A cookie WinINet holds for the collection host stays out of the report's request.
  ASSERT_TRUE(::InternetSetCookieW(Url(L"/").c_str(), L"tessel_crash_test", L"1"));
  double seconds = 0;
  // The 302 answer itself completes the transfer.
  EXPECT_EQ(Post(Url(L"/redirect/302?to=/echo"), "body", kTransferLimitMs, seconds),
            TransferOutcome::kCompleted);
  const std::vector<LoggedRequest> requests = NewRequests();
  // Only the redirecting path reaches the log; following the redirect would add a second request
  // to /echo.
  ASSERT_EQ(requests.size(), 1u) << "the redirect was followed";
  EXPECT_EQ(requests[0].path, "/redirect/302?to=/echo");
  EXPECT_TRUE(requests[0].HeaderValues("Cookie").empty());
}

TEST_F(ReportTransferTest, UnreachableEndpointsEndWithinTheLimit) {
  ASSERT_TRUE(response_.Create());
  struct Case {
    const char* name;
    std::wstring url;
    unsigned long limit_ms;
    TransferOutcome outcome;
  };
  // Each case pairs an endpoint with the limit passed and the outcome expected: a refused
  // connection fails, and a server that never answers times out.
  const Case cases[] = {
      // Nothing listens on port 1.
      {"refused", L"http://127.0.0.1:1/index.php?do=adderrorlog", kTransferLimitMs,
       TransferOutcome::kFailed},
      // The server takes the request and never answers.
      {"no answer", Url(L"/stall/index.php?do=adderrorlog"), 2000, TransferOutcome::kTimedOut},
      {"no answer, a limit not on the poll grid", Url(L"/stall/index.php?do=adderrorlog"), 1250,
       TransferOutcome::kTimedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double seconds = 0;
    EXPECT_EQ(Post(c.url, std::string(1000, 'x'), c.limit_ms, seconds), c.outcome);
    // The bound below adds 2 s of slack: with a 1250 ms limit the transfer must end within 3.25 s.
    std::cout << c.name << ": limit " << c.limit_ms << " ms, ended after " << seconds << " s\n";
    // Loose: the transfer ends, and at about its limit rather than at the 15 s connect time-out.
    EXPECT_LT(seconds, c.limit_ms / 1000.0 + 2.0);
  }
}

}  // namespace
}  // namespace crash
