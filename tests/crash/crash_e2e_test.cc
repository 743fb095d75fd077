// A real crash in a separate process: the report that reaches the loopback server, the opt-out,
// the time limit of an endpoint that never answers, and the clean-up of the temporary files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "crash/crash_report_fields.h"
#include "crash/crash_report_format.h"
#include "crash/crash_settings.h"
#include "base/win/launch_process.h"
#include "base/win/scoped_handle.h"
#include "base/win/wide.h"
#include "tests/crash/report_layout.h"
#include "tests/crash/request_log.h"
#include "tests/crash/win_test_support.h"

namespace {

using crash_test::LoggedRequest;
using crash_test::Narrow;
using crash_test::ScopedRegistryValue;
using crash_test::ScopedTempDirectory;

// How one run of the crashing program went, with times in seconds.
struct HostRun {
  // Set only after the wait loop ends, so it stays false when the launch fails, and every test
  // asserts it before reading anything else.
  bool ended = false;
  // Stays 0 when ExitCode() gives no value.
  DWORD exit_code = 0;
  std::wstring command_line;
  // Filled from "key=value" lines split at the first '='. A later duplicate key overwrites an
  // earlier one.
  std::map<std::string, std::string> record;  // what the program wrote about itself
  // Each name is added once, on first sighting, so the front is the first file the program made.
  std::vector<std::wstring> temp_files_seen;  // in order of appearance
  // Stays 0 when the record has no crash_qpc line.
  double crash_to_exit = 0;
  // Stays 0 when fewer than two temporary files were ever seen.
  double upload_to_exit = 0;  // from the appearance of the second temporary file (the answer's)
};

// Counter ticks divided by the counter's frequency. For example, 30,000,000 ticks at 10,000,000
// per second gives 3.0 seconds.
double Seconds(LONGLONG from, LONGLONG to) {
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to - from) / static_cast<double>(frequency.QuadPart);
}

// Raw performance-counter ticks; they have meaning only as a difference passed to Seconds.
LONGLONG Now() {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// Each test first sets the opt-out and server registry values through the fixture, then runs the
// program once and judges only the requests logged after SetUp.
class CrashEndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    port_ = crash_test::HttpPort();
    // The assertion ends the test here when there is no port to build server addresses from.
    ASSERT_FALSE(port_.empty()) << "run beside the loopback test server";
    log_path_ = crash_test::HttpLogPath();
    // The number of requests already in the log, so NewRequests skips requests left by earlier
    // tests.
    log_start_ = crash_test::ReadRequestLog(log_path_).size();
    // Wine's crash dialog would wait for a click when no handler takes the crash.
    ASSERT_TRUE(crash_dialog_.SetDword(0));
  }

  std::wstring Server(const std::wstring& path) const {
    return L"http://127.0.0.1:" + port_ + path;
  }

  std::vector<LoggedRequest> NewRequests() const {
    std::vector<LoggedRequest> all = crash_test::ReadRequestLog(log_path_);
    // Everything from log_start_ onward.
    return {all.begin() + static_cast<std::ptrdiff_t>(log_start_), all.end()};
  }

  // Starts the crashing program with TMP and TEMP on the private directory, watches the
  // temporary files come and go, and waits (at most a minute) for it to end.
  HostRun RunHost(const std::wstring& kind) {
    HostRun run;
    const std::wstring record_path =
        crash_test::ProgramDirectory() + L"crash_record_" + std::to_wstring(::GetTickCount());
    const std::wstring program = crash_test::ProgramDirectory() + L"crash_test_host.exe";
    const std::wstring arguments = base::win::JoinArguments(
        {L"--crash=" + kind, L"--record=" + record_path});
    run.command_line = base::win::ProgramCommandLine(program, arguments);
    // The program writes nothing; Wine's debugger would print a backtrace for the crash that no
    // handler takes, which the record makes unnecessary.
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    const base::win::ScopedFileHandle nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                        &inheritable, OPEN_EXISTING, 0, nullptr));
    base::win::LaunchOptions options;
    options.std_input = nul.Get();
    options.std_output = nul.Get();
    options.std_error = nul.Get();
    base::win::LaunchedProcess process;
    if (const HRESULT started = base::win::LaunchProcess(program, arguments, options, process);
        FAILED(started)) {
      ADD_FAILURE() << "cannot start crash_test_host.exe: " << std::hex << started;
      return run;
    }
    LONGLONG upload_start = 0;
    const LONGLONG start = Now();
    while (!process.Wait(10)) {
      // Runs between short waits while the process lives, so a temporary file that is created and
      // deleted between two polls is never seen.
      for (const std::wstring& name : temp_.Files()) {
        if (std::find(run.temp_files_seen.begin(), run.temp_files_seen.end(), name) ==
            run.temp_files_seen.end()) {
          run.temp_files_seen.push_back(name);
          // The second new name marks the start of the upload; upload_to_exit is measured from
          // here.
          if (run.temp_files_seen.size() == 2) upload_start = Now();
        }
      }
      // Past a minute the process is terminated with 99; the loop then ends on the next successful
      // wait.
      if (Seconds(start, Now()) > 60) {
        process.Terminate(99, 0);
        ADD_FAILURE() << "crash_test_host.exe did not end within a minute";
      }
    }
    const LONGLONG end = Now();
    run.ended = true;
    run.exit_code = process.ExitCode().value_or(run.exit_code);

    std::istringstream lines(crash_test::ReadWholeFile(record_path));
    for (std::string line; std::getline(lines, line);) {
      const std::size_t equals = line.find('=');
      // Lines without '=' are ignored.
      if (equals != std::string::npos) run.record[line.substr(0, equals)] = line.substr(equals + 1);
    }
    ::DeleteFileW(record_path.c_str());
    // Checked first, because operator[] would otherwise insert an empty value and stoll would
    // throw on it.
    if (run.record.count("crash_qpc") != 0) {
      run.crash_to_exit = Seconds(std::stoll(run.record["crash_qpc"]), end);
    }
    if (upload_start != 0) run.upload_to_exit = Seconds(upload_start, end);
    std::cout << Narrow(kind) << ": crash to exit " << run.crash_to_exit
              << " s, upload start to exit " << run.upload_to_exit << " s\n";
    return run;
  }

  // The scoped values that the tests set or delete to choose opt-out and server.
  ScopedRegistryValue opt_out_{crash::kSettingsKey, crash::kOptOutValue};
  ScopedRegistryValue server_{crash::kSettingsKey, crash::kCrashServerValue};
  // Set to 0 in SetUp.
  ScopedRegistryValue crash_dialog_{L"Software\\Wine\\WineDbg", L"ShowCrashDialog"};
  ScopedTempDirectory temp_;
  std::wstring port_;
  std::string log_path_;
  std::size_t log_start_ = 0;
};

// Empty when GetVersionExW fails; otherwise the running system's version, formatted by
// FormatOsVersion, for the expected os field.
std::string OsVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!::GetVersionExW(&info)) return {};
  return Narrow(
      base::win::AsWide(FormatOsVersion(info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber,
                                    base::win::AsU16(info.szCSDVersion))));
}

TEST_F(CrashEndToEndTest, AccessViolationSendsOneReportInTheExactLayout) {
  // With no opt-out value at all, a report is expected.
  ASSERT_TRUE(opt_out_.Delete());
  ASSERT_TRUE(server_.SetString(Server(L"/")));
  const HostRun run = RunHost(L"access-violation");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(run.record.at("installed"), "1");

  const std::vector<LoggedRequest> requests = NewRequests();
  ASSERT_EQ(requests.size(), 1u);
  const LoggedRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/index.php?do=adderrorlog");
  // Exactly one Content-Length header, equal to the body's actual size.
  EXPECT_EQ(request.HeaderValues("Content-Length"),
            std::vector<std::string>{std::to_string(request.body.size())});
  EXPECT_EQ(request.HeaderValues("Content-Type"),
            std::vector<std::string>{
                "multipart/form-data; boundary=---------------------------7d9114302a0cb6"});

  std::string error;
  const std::optional<crash_test::ReportLayout> layout =
      crash_test::ParseReportBody(request.body, error);
  ASSERT_TRUE(layout) << error;
  // The first nine fields in order. Field 9 is checked apart from these, since only its name is
  // fixed.
  const std::pair<std::string, std::string> expected[] = {
      {"name", "Varlowen Tessel"},
      {"version1", "1.0.0.1"},
      {"version2", "1.0.0.1"},
      {"cmdline", Narrow(run.command_line).substr(0, kCrashReportFieldMaxLength)},
      {"module_name", run.record.at("module")},
      {"module_version", "1.0.0.1"},
      {"exception_code", "0xc0000005"},
      {"exception_offset", run.record.at("offset")},
      {"os", OsVersion()},
  };
  ASSERT_EQ(layout->texts.size(), kCrashReportFieldCount);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(layout->texts[i], expected[i]);
  }
  // module_name must also be the crashing program itself, whatever the record says.
  EXPECT_EQ(layout->texts[4].second, "crash_test_host.exe");
  EXPECT_EQ(layout->texts[9].first, "ie");
  EXPECT_FALSE(layout->texts[9].second.empty());
  EXPECT_EQ(layout->file_field, "dump_file");
  ASSERT_FALSE(run.temp_files_seen.empty());
  // The uploaded file is the first temporary file the program created.
  EXPECT_EQ(layout->file_name, Narrow(run.temp_files_seen.front()));
  // "MDMP" is the minidump file signature.
  EXPECT_EQ(layout->file_bytes.substr(0, 4), "MDMP");
  std::cout << "report body: " << request.body.size() << " bytes, dump "
            << layout->file_bytes.size() << " bytes\n";

  // Every temporary file the upload used is gone once the program has exited.
  EXPECT_TRUE(temp_.Files().empty());
}

TEST_F(CrashEndToEndTest, BreakpointOfAFailedCheckIsReported) {
  // An opt-out value of 0 still reports, unlike the value 1 used further down.
  ASSERT_TRUE(opt_out_.SetDword(0));
  ASSERT_TRUE(server_.SetString(Server(L"/")));
  const HostRun run = RunHost(L"breakpoint");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exit_code, 0u);
  const std::vector<LoggedRequest> requests = NewRequests();
  ASSERT_EQ(requests.size(), 1u);
  std::string error;
  const auto layout = crash_test::ParseReportBody(requests[0].body, error);
  ASSERT_TRUE(layout) << error;
  ASSERT_EQ(layout->texts.size(), kCrashReportFieldCount);
  // Field 6 is exception_code; 0x80000003 is the breakpoint exception code, and the program's own
  // record must agree.
  EXPECT_EQ(layout->texts[6].second, "0x80000003");
  EXPECT_EQ(layout->texts[6].second, run.record.at("code"));
  EXPECT_TRUE(temp_.Files().empty());
}

TEST_F(CrashEndToEndTest, TwoThreadsCrashingTogetherSendOneReport) {
  ASSERT_TRUE(opt_out_.Delete());
  ASSERT_TRUE(server_.SetString(Server(L"/")));
  const HostRun run = RunHost(L"two-threads");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exit_code, 0u);
  // Both crashes together produce a single request, not one per thread.
  EXPECT_EQ(NewRequests().size(), 1u);
  EXPECT_TRUE(temp_.Files().empty());
}

TEST_F(CrashEndToEndTest, OptedOutLeavesTheCrashToWindows) {
  ASSERT_TRUE(opt_out_.SetDword(1));
  ASSERT_TRUE(server_.SetString(Server(L"/")));
  const HostRun run = RunHost(L"access-violation");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.record.at("installed"), "0");
  // Windows' own handling ends the process with the exception code, not with 0.
  EXPECT_NE(run.exit_code, 0u);
  std::cout << "exit code without the handler: 0x" << std::hex << run.exit_code << std::dec << "\n";
  EXPECT_TRUE(NewRequests().empty());
  // Opted out, no dump is written, so no temporary file ever appears.
  EXPECT_TRUE(run.temp_files_seen.empty());
}

TEST_F(CrashEndToEndTest, EndpointThatNeverAnswersCostsAboutTenSeconds) {
  ASSERT_TRUE(opt_out_.Delete());
  // The /stall/ prefix makes the server accept the request and never answer.
  ASSERT_TRUE(server_.SetString(Server(L"/stall/")));
  const HostRun run = RunHost(L"access-violation");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exit_code, 0u);
  // The request did reach the server, which then kept silent.
  const std::vector<LoggedRequest> requests = NewRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/stall/index.php?do=adderrorlog");
  // Loose bounds: the transfer's own limit ended it (not the server, not the 15 s connect
  // time-out), at about ten seconds.
  EXPECT_GT(run.upload_to_exit, 9.0);
  // Upload start to exit must land between 9 and 12 seconds.
  EXPECT_LT(run.upload_to_exit, 12.0);
  EXPECT_TRUE(temp_.Files().empty());
}

}  // namespace
