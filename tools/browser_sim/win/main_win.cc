// browser_sim.exe: plays the browser for the engine host. It creates the pipe of a fresh channel,
// starts tessel_iehost.exe on it, answers every request of the host, owns a frame window with one
// tab window per view, and runs a scenario of browser steps and expectations; it writes a trace of
// every message and prints a summary. See options.h for the command line and
// tools/browser_sim/scenario.h for the scenario language.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/logging.h"
#include "base/message_loop.h"
#include "base/win/command_line_win.h"
#include "base/win/wide.h"
#include "tools/browser_sim/browser_model.h"
#include "tools/browser_sim/message_fields.h"
#include "tools/browser_sim/scenario.h"
#include "tools/browser_sim/session.h"
#include "tools/browser_sim/trace_writer.h"
#include "tools/browser_sim/win/frame_window.h"
#include "tools/browser_sim/win/host_process.h"
#include "tools/browser_sim/win/options.h"
#include "tools/browser_sim/win/startup_benchmark.h"
#include "tools/browser_sim/win/win_session_driver.h"

namespace {

using browser_sim::Options;

// Printed after the error text whenever the command line cannot be read.
constexpr char kUsage[] =
    "usage: browser_sim.exe [options] --scenario=FILE [NAME=VALUE ...]\n"
    "       browser_sim.exe [options] --remove-cache-since=SECONDS\n"
    "       browser_sim.exe [options] --measure-startup=RUNS [--baseline=PROGRAM]\n"
    "options: --host=PATH --in-place --out=DIR --trace=FILE --screenshot[=FILE] --profile=DIR\n"
    "         --server=URL --timeout=SECONDS --refuse-new-windows --quiet\n";

// What the simulator's own channel logs (a broken pipe when the host goes away, for example):
// kept for the summary instead of going to standard error between the step lines.
std::mutex g_log_lock;
// Every access holds g_log_lock; records stay in arrival order.
std::vector<std::string> g_log;

void CollectLogRecord(base::LogSeverity severity, std::string_view file, int line,
                      std::string_view message) noexcept {
  try {
    const std::lock_guard guard(g_log_lock);
    g_log.push_back(std::string(base::LogSeverityName(severity)) + " " + std::string(file) + "(" +
                    std::to_string(line) + "): " + std::string(message));
  } catch (...) {
    // Out of memory while logging: the record is lost.
  }
}

std::wstring OwnDirectory() {
  wchar_t path[MAX_PATH * 4];
  // The simulator's own executable path; its folder is where the default host and baseline are
  // sought.
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return browser_sim::DirectoryOf(std::wstring(path, length));
}

// A path of the build tree as the build system wrote it (a Linux path when cross-built), in the
// form this process can open (under Wine the Z: drive maps the Linux root).
std::wstring BuildTreePath(const char* path) {
  std::wstring result;
  const std::string text(path);
  // A Linux absolute path gets the Z: drive: "/src/out/x.exe" becomes "Z:\\src\\out\\x.exe".
  if (!text.empty() && text.front() == '/') result = L"Z:";
  for (const char c : text) result.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return result;
}

std::wstring DefaultHost(const std::wstring& own_directory) {
  const std::wstring beside = own_directory + L"\\tessel_iehost.exe";
  // A host copied beside the simulator wins over the one in the build tree.
  if (::GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES) return beside;
  return BuildTreePath(TESSEL_HOST_PROGRAM);
}

std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH * 4];
  // Zero means failure, and a length at or above the buffer size means the buffer was too small;
  // in both cases the path is kept as given.
  const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
  return length > 0 && length < MAX_PATH * 4 ? std::wstring(full, length) : path;
}

bool CreateDirectories(const std::wstring& path) {
  std::error_code error;
  // The error_code form does not throw, and folders that already exist are not an error.
  std::filesystem::create_directories(std::filesystem::path(path), error);
  return !error;
}

std::string Utf8(const std::wstring& text) { return browser_sim::ToUtf8(base::win::ToUtf16(text)); }

std::optional<std::string> ScenarioText(const Options& options) {
  if (options.remove_cache_since) {
    // The cache-removal mode needs no file: it writes a three-line scenario, e.g. "start host to
    // remove cache since 12345", expecting exit code 0.
    return "title \"The cache-removal mode\"\n"
           "start host to remove cache since " +
           std::to_string(*options.remove_cache_since) +
           "\n"
           "expect host exit code 0 within 60 s\n";
  }
  return browser_sim::ReadWholeFile(options.scenario_path);
}

// Returns 0 when the scenario passed, 1 when it failed, and 2 when it could not run at all.
int RunScenario(const Options& options) {
  const std::optional<std::string> text = ScenarioText(options);
  if (!text) {
    // Only reading a file can fail here, because the cache-removal text is always built.
    std::fprintf(stderr, "browser_sim: cannot read %ls\n", options.scenario_path.c_str());
    return 2;
  }
  const browser_sim::ParseResult parsed = browser_sim::ParseScenario(*text);
  if (parsed.error) {
    std::fprintf(stderr, "%ls:%d: %s\n", options.scenario_path.c_str(), parsed.error->line,
                 parsed.error->message.c_str());
    return 2;
  }
  // Made absolute so that the PROFILE and OUT variables and the printed paths do not depend on the
  // current directory.
  const std::wstring out_directory = FullPath(options.out_directory);
  const std::wstring profile = FullPath(options.profile_directory);
  if (!CreateDirectories(out_directory) || !CreateDirectories(profile)) {
    std::fprintf(stderr, "browser_sim: cannot create %ls or %ls\n", out_directory.c_str(),
                 profile.c_str());
    return 2;
  }
  const std::wstring trace_path = FullPath(options.trace_path);
  // Truncated, so an earlier trace is replaced; binary, so newlines are not turned into CRLF.
  std::ofstream trace_file(std::filesystem::path(trace_path), std::ios::binary | std::ios::trunc);
  if (!trace_file) {
    std::fprintf(stderr, "browser_sim: cannot write %ls\n", trace_path.c_str());
    return 2;
  }

  browser_sim::SessionOptions session_options;
  session_options.variables = options.variables;
  // Set after the copy, so they override any PROFILE or OUT given on the command line.
  session_options.variables["PROFILE"] = Utf8(profile);
  session_options.variables["OUT"] = Utf8(out_directory);
  session_options.default_timeout_ms = options.timeout_ms;
  session_options.screenshot_directory = Utf8(out_directory);
  if (!options.screenshot_path.empty()) {
    session_options.screenshot_at_end = Utf8(FullPath(options.screenshot_path));
  }

  // Created before the frame, driver and session that point at it; locals are destroyed in
  // reverse, so the session goes first and the loop last.
  base::MessageLoop loop(base::MessageLoop::Kind::kUi);
  const browser_sim::SessionClock clock;
  browser_sim::TraceWriter trace(&trace_file);
  browser_sim::BrowserModel model(browser_sim::BrowserModel::Settings{
      base::FilePath(base::win::ToUtf16(profile)), options.refuse_new_windows, 2});
  // Declared before the frame so it outlives the callback that captures it; while it is null,
  // window messages are dropped.
  browser_sim::Session* session_for_windows = nullptr;
  const std::unique_ptr<browser_sim::FrameWindow> frame = browser_sim::FrameWindow::Create(
      L"Varlowen Tessel - browser simulator",
      [&session_for_windows](std::int32_t routing_id, UINT message, WPARAM wparam, LPARAM lparam) {
        if (session_for_windows) {
          session_for_windows->OnWindowMessage(routing_id, message, wparam, lparam);
        }
      });
  if (!frame) {
    std::fprintf(stderr, "browser_sim: cannot create the frame window\n");
    return 2;
  }
  // With --in-place the host folder is empty; otherwise it is OUT\\host.
  browser_sim::WinSessionDriver driver(
      {options.host_program, options.in_place ? L"" : out_directory + L"\\host"}, &loop,
      frame.get(), &clock);
  browser_sim::Session session(parsed.scenario, session_options, &model, &driver, &trace,
                               options.quiet ? nullptr : &std::cout);
  // Driver and session point at each other, so this link can only be made once both exist.
  driver.set_session(&session);
  session_for_windows = &session;
  // Posted so that Start runs inside the loop; Run blocks until the loop stops.
  loop.Post([&session] { session.Start(); });
  loop.Run();
  // The frame still lives until return, so later window messages must not reach the finished
  // session.
  session_for_windows = nullptr;

  std::cout << "\n" << session.Summary();
  {
    const std::lock_guard guard(g_log_lock);
    // Records from the whole run are printed after the summary instead of between step lines.
    if (!g_log.empty()) {
      std::cout << "The simulator's channel logged:\n";
      for (const std::string& record : g_log) std::cout << "  " << record << "\n";
    }
  }
  std::cout << "Trace: " << Utf8(trace_path) << "\n";
  if (!session_options.screenshot_at_end.empty()) {
    std::cout << "Screenshot: " << session_options.screenshot_at_end << "\n";
  }
  std::cout << std::flush;
  return session.passed() ? 0 : 1;
}

}  // namespace

int wmain() {
  base::LogBackend backend;
  backend.emit = &CollectLogRecord;
  // Set first, so logging while the options are read is collected too.
  base::SetLogBackend(backend);
  base::win::InitCommandLineForCurrentProcess();
  const std::wstring own_directory = OwnDirectory();
  std::string error;
  const std::optional<Options> options = browser_sim::ReadOptions(
      *base::CommandLine::ForCurrentProcess(), DefaultHost(own_directory), own_directory, &error);
  if (!options) {
    std::fprintf(stderr, "browser_sim: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  // --measure-startup takes precedence over any scenario or cache-removal request.
  if (options->measure_startup_runs > 0) return browser_sim::RunStartupBenchmark(*options);
  return RunScenario(*options);
}
