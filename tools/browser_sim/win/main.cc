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
#include "base/win/command_line.h"
#include "base/win/message_loop.h"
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

constexpr char kUsage[] =
    "usage: browser_sim.exe [options] --scenario=FILE [MORE.scenario ...] [NAME=VALUE ...]\n"
    "       browser_sim.exe [options] --remove-cache-since=SECONDS\n"
    "       browser_sim.exe [options] --measure-startup=RUNS [--baseline=PROGRAM]\n"
    "options: --host=PATH --in-place --out=DIR --trace=FILE --screenshot[=FILE] --profile=DIR\n"
    "         --server=URL --timeout=SECONDS --refuse-new-windows --quiet\n";

// What the simulator's own channel logs (a broken pipe when the host goes away, for example):
// kept for the summary instead of going to standard error between the step lines.
std::mutex g_log_lock;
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
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return browser_sim::DirectoryOf(std::wstring(path, length));
}

// A path of the build tree as the build system wrote it (a Linux path when cross-built), in the
// form this process can open (under Wine the Z: drive maps the Linux root).
std::wstring BuildTreePath(const char* path) {
  std::wstring result;
  const std::string text(path);
  if (!text.empty() && text.front() == '/') result = L"Z:";
  for (const char c : text) result.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return result;
}

std::wstring DefaultHost(const std::wstring& own_directory) {
  const std::wstring beside = own_directory + L"\\tessel_iehost.exe";
  if (::GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES) return beside;
  return BuildTreePath(TESSEL_HOST_PROGRAM);
}

std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH * 4];
  const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
  return length > 0 && length < MAX_PATH * 4 ? std::wstring(full, length) : path;
}

bool CreateDirectories(const std::wstring& path) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path), error);
  return !error;
}

std::string Utf8(const std::wstring& text) { return browser_sim::ToUtf8(base::win::ToUtf16(text)); }

// One scenario to run and where its files go.
struct Run {
  std::wstring name;  // for messages: the file, or what the run does
  std::string text;
  std::wstring out_directory;
  std::wstring trace_path;
  std::wstring profile_directory;
  std::wstring screenshot_path;  // empty: none at the end
};

// The scenario's name: its file name without ".scenario".
std::wstring ScenarioName(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

// The runs the options ask for, or nothing (after saying why) when a scenario cannot be read.
std::optional<std::vector<Run>> PlanRuns(const Options& options) {
  const auto with_default = [](const std::wstring& given, const std::wstring& fallback) {
    return given.empty() ? fallback : given;
  };
  std::vector<Run> runs;
  if (options.remove_cache_since) {
    Run run;
    run.name = L"the cache-removal mode";
    run.text = "title \"The cache-removal mode\"\nstart host to remove cache since " +
               std::to_string(*options.remove_cache_since) +
               "\nexpect host exit code 0 within 60 s\n";
    run.out_directory = options.out_directory;
    runs.push_back(std::move(run));
  }
  const bool one_folder_each = options.scenario_paths.size() > 1;
  for (const std::wstring& path : options.scenario_paths) {
    std::optional<std::string> text = browser_sim::ReadWholeFile(path);
    if (!text) {
      std::fprintf(stderr, "browser_sim: cannot read %ls\n", path.c_str());
      return std::nullopt;
    }
    Run run;
    run.name = path;
    run.text = std::move(*text);
    run.out_directory = one_folder_each ? options.out_directory + L"\\" + ScenarioName(path)
                                        : options.out_directory;
    runs.push_back(std::move(run));
  }
  for (Run& run : runs) {
    run.trace_path =
        FullPath(with_default(options.trace_path, run.out_directory + L"\\trace.jsonl"));
    run.profile_directory =
        FullPath(with_default(options.profile_directory, run.out_directory + L"\\profile"));
    if (options.screenshot) {
      run.screenshot_path =
          FullPath(with_default(options.screenshot_path, run.out_directory + L"\\screenshot.png"));
    }
    run.out_directory = FullPath(run.out_directory);
  }
  return runs;
}

// Runs one scenario in the frame window with a host of its own; whether it passed, or nothing when
// it could not run at all.
std::optional<bool> RunScenario(const Options& options, const Run& run, base::MessageLoop* loop,
                                browser_sim::FrameWindow* frame,
                                browser_sim::Session** session_for_windows) {
  const browser_sim::ParseResult parsed = browser_sim::ParseScenario(run.text);
  if (parsed.error) {
    std::fprintf(stderr, "%ls:%d: %s\n", run.name.c_str(), parsed.error->line,
                 parsed.error->message.c_str());
    return std::nullopt;
  }
  if (!CreateDirectories(run.out_directory) || !CreateDirectories(run.profile_directory)) {
    std::fprintf(stderr, "browser_sim: cannot create %ls or %ls\n", run.out_directory.c_str(),
                 run.profile_directory.c_str());
    return std::nullopt;
  }
  std::ofstream trace_file(std::filesystem::path(run.trace_path),
                           std::ios::binary | std::ios::trunc);
  if (!trace_file) {
    std::fprintf(stderr, "browser_sim: cannot write %ls\n", run.trace_path.c_str());
    return std::nullopt;
  }

  browser_sim::SessionOptions session_options;
  session_options.variables = options.variables;
  session_options.variables["PROFILE"] = Utf8(run.profile_directory);
  session_options.variables["OUT"] = Utf8(run.out_directory);
  session_options.default_timeout_ms = options.timeout_ms;
  session_options.screenshot_directory = Utf8(run.out_directory);
  session_options.screenshot_at_end = Utf8(run.screenshot_path);

  const browser_sim::SessionClock clock;
  browser_sim::TraceWriter trace(&trace_file);
  browser_sim::BrowserModel model(browser_sim::BrowserModel::Settings{
      base::FilePath(base::win::ToUtf16(run.profile_directory)), options.refuse_new_windows, 2});
  browser_sim::WinSessionDriver driver(
      {options.host_program, options.in_place ? L"" : run.out_directory + L"\\host",
       run.out_directory + L"\\standin_log.txt"},
      loop, frame, &clock);
  browser_sim::Session session(parsed.scenario, session_options, &model, &driver, &trace,
                               options.quiet ? nullptr : &std::cout);
  driver.set_session(&session);
  *session_for_windows = &session;
  loop->Post([&session] { session.Start(); });
  loop->Run();
  *session_for_windows = nullptr;
  driver.set_session(nullptr);

  std::cout << "\n" << session.Summary();
  {
    const std::lock_guard guard(g_log_lock);
    if (!g_log.empty()) {
      std::cout << "The simulator's channel logged:\n";
      for (const std::string& record : g_log) std::cout << "  " << record << "\n";
      g_log.clear();
    }
  }
  std::cout << "Trace: " << Utf8(run.trace_path) << "\n";
  if (!session_options.screenshot_at_end.empty()) {
    std::cout << "Screenshot: " << session_options.screenshot_at_end << "\n";
  }
  std::cout << std::flush;
  return session.passed();
}

int RunScenarios(const Options& options) {
  const std::optional<std::vector<Run>> runs = PlanRuns(options);
  if (!runs) return 2;
  base::MessageLoop loop(base::MessageLoop::Kind::kUi);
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
  int passed = 0;
  for (std::size_t i = 0; i < runs->size(); ++i) {
    if (i > 0) {
      // The previous host has exited (or was ended): the next session starts with no tabs.
      frame->RemoveAllTabs();
      std::cout << "\n";
    }
    const std::optional<bool> result =
        RunScenario(options, (*runs)[i], &loop, frame.get(), &session_for_windows);
    if (!result) return 2;
    if (*result) ++passed;
  }
  if (runs->size() > 1) {
    std::cout << "\nScenarios passed: " << passed << " of " << runs->size() << "\n" << std::flush;
  }
  return passed == static_cast<int>(runs->size()) ? 0 : 1;
}

}  // namespace

int wmain() {
  base::LogBackend backend;
  backend.emit = &CollectLogRecord;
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
  if (options->measure_startup_runs > 0) return browser_sim::RunStartupBenchmark(*options);
  return RunScenarios(*options);
}
