/*
 * Times how long a program takes from its process start to its hello on a fresh SimChannel pipe,
 * and for the host also to its first ViewHostMsg_GetProfilePath. RunStartupBenchmark copies both
 * programs into OUT\startup, then alternates one host start and one baseline start per run through
 * StartOnce. StartOnce owns a SimChannel whose delegate is an Arrivals on its stack. One
 * SessionClock serves every run, so readings from different runs can be subtracted. Medians,
 * minimum, maximum and the count of runs that gave a value are printed to stdout.
 */
#include "tools/browser_sim/win/startup_benchmark.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/win/thread.h"
#include "base/win/waitable_event.h"
#include "base/win/wide.h"
#include "ipc/messages/view_host_messages.h"
#include "tools/browser_sim/win/host_process.h"
#include "tools/browser_sim/win/sim_channel.h"
#include "tools/browser_sim/win/win_session_driver.h"

namespace browser_sim {
namespace {

// This is how long a start may take to say hello, and also how long the process then gets to exit
// after the pipe closes before it is terminated.
constexpr DWORD kConnectTimeoutMs = 20000;
// After the hello, how long to wait for a first request that may not exist yet.
constexpr DWORD kRequestTimeoutMs = 2000;

// Records when the hello and the profile-path request arrive (on the events thread).
class Arrivals final : public SimChannel::Delegate {
 public:
  void OnChannelConnected(std::int32_t, double t_ms) override {
    hello_ms = t_ms;
    hello.Signal();
  }
  void OnChannelMessage(std::unique_ptr<IPC::Message> message, double t_ms) override {
    // Only the first profile-path request counts; request_ms below 0 means none has come yet.
    if (message->type() == ViewHostMsg_GetProfilePath::ID && request_ms < 0) {
      request_ms = t_ms;
      request.Signal();
    }
  }
  void OnChannelError(double) override {}

  base::WaitableEvent hello{true, false};
  base::WaitableEvent request{true, false};
  // These are written on the events thread and read by StartOnce only after the matching event has
  // been signalled.
  double hello_ms = -1;
  double request_ms = -1;
};

struct Run {
  double hello_ms = -1;    // from the process start
  double request_ms = -1;  // from the process start; -1: none came
};

// One start of program against a fresh pipe.
std::optional<Run> StartOnce(const std::wstring& program, base::Thread& events,
                             const SessionClock& clock, bool wait_for_request) {
  // It is declared outside the block so that it outlives channel, whose posted deliveries point at
  // it.
  Arrivals arrivals;
  std::optional<Run> run;
  {
    SimChannel channel(&arrivals, events.message_loop(), [&clock] { return clock.NowMs(); });
    const std::string channel_id = NewChannelId();
    if (!channel.Open(channel_id)) return std::nullopt;
    const double start_ms = clock.NowMs();
    std::unique_ptr<HostProcess> process =
        HostProcess::Start(program, L"--channel=" + base::win::WidenAscii(channel_id));
    if (!process) return std::nullopt;
    if (arrivals.hello.TimedWait(kConnectTimeoutMs)) {
      // Times are measured from start_ms, taken just before the process is created. For example, a
      // hello stamped 1250.0 ms with start_ms 1200.0 gives 50.0 ms.
      run = Run{arrivals.hello_ms - start_ms, -1};
      // The baseline passes false, because pipe_hello.exe only writes a hello and waiting for a
      // request would just add the time-out.
      if (wait_for_request && arrivals.request.TimedWait(kRequestTimeoutMs)) {
        run->request_ms = arrivals.request_ms - start_ms;
      }
    }
    // Closing the browser's end lets the client leave; pipe_hello.exe reads until the pipe closes.
    channel.Close();
    if (!process->WaitForExit(kConnectTimeoutMs)) process->Terminate();
  }
  // Let calls already posted to the events thread finish before arrivals goes.
  base::WaitableEvent flushed(true, false);
  // Once channel is gone, queued deliveries do nothing, but one already under way may still touch
  // arrivals. This empty task runs only after it has finished.
  events.message_loop()->Post([&flushed] { flushed.Signal(); });
  flushed.Wait();
  return run;
}

// Returns the median of a copy of values, or -1 for none. For example, {40, 10, 30, 20} sorts to
// 10 20 30 40 with middle 2; the count is even, so the result is (20 + 30) / 2 = 25.
double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintRow(const char* what, const std::vector<double>& values, int runs) {
  if (values.empty()) {
    std::printf("  %-62s  none in %d runs\n", what, runs);
    return;
  }
  // values holds only the runs that gave this measurement, so its size beside runs shows how many
  // missed.
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::printf("  %-62s  median %7.1f ms  (min %.1f, max %.1f, %zu of %d runs)\n", what,
              Median(values), *low, *high, values.size(), runs);
}

// Copies program under its own file name, the part after the last slash or backslash, into
// directory, overwriting an earlier copy.
std::optional<std::wstring> CopyInto(const std::wstring& directory, const std::wstring& program) {
  const std::size_t slash = program.find_last_of(L"\\/");
  const std::wstring copy =
      directory + L"\\" + (slash == std::wstring::npos ? program : program.substr(slash + 1));
  if (!::CopyFileW(program.c_str(), copy.c_str(), FALSE)) return std::nullopt;
  return copy;
}

}  // namespace

int RunStartupBenchmark(const Options& options) {
  const std::wstring directory = options.out_directory + L"\\startup";
  ::CreateDirectoryW(options.out_directory.c_str(), nullptr);
  ::CreateDirectoryW(directory.c_str(), nullptr);
  const std::optional<std::wstring> host = CopyInto(directory, options.host_program);
  const std::optional<std::wstring> baseline = CopyInto(directory, options.baseline_program);
  if (!host || !baseline) {
    std::fprintf(stderr, "browser_sim: cannot copy the programs to measure into %ls\n",
                 directory.c_str());
    return 2;
  }
  base::Thread events("browser_sim_events");
  // This thread runs the loop that SimChannel posts Arrivals calls to, apart from the thread that
  // waits on the events.
  if (!events.Start(base::MessageLoop::Kind::kUi)) return 2;
  const SessionClock clock;
  std::vector<double> host_hello;
  std::vector<double> host_request;
  std::vector<double> baseline_hello;
  int failed = 0;
  const int runs = options.measure_startup_runs;
  std::printf(
      "Start-up of the engine host beside a minimal pipe client, %d runs each, "
      "interleaved:\n",
      runs);
  // Host and baseline alternate within each run, so a change in machine load during the benchmark
  // falls on both series.
  for (int i = 0; i < runs; ++i) {
    if (const std::optional<Run> run = StartOnce(*host, events, clock, true)) {
      host_hello.push_back(run->hello_ms);
      // A host start whose request did not come within kRequestTimeoutMs still counts its hello.
      if (run->request_ms >= 0) host_request.push_back(run->request_ms);
    } else {
      // failed counts starts of either program that could not open the pipe, start the process, or
      // say hello within kConnectTimeoutMs.
      ++failed;
    }
    if (const std::optional<Run> run = StartOnce(*baseline, events, clock, false)) {
      baseline_hello.push_back(run->hello_ms);
    } else {
      ++failed;
    }
    std::printf(".");
    std::fflush(stdout);
  }
  std::printf("\n");
  PrintRow("tessel_iehost.exe: process start -> its hello", host_hello, runs);
  PrintRow("tessel_iehost.exe: process start -> ViewHostMsg_GetProfilePath", host_request, runs);
  PrintRow("pipe_hello.exe: process start -> its hello", baseline_hello, runs);
  // These are differences of medians, not medians of per-run differences.
  if (!host_hello.empty() && !baseline_hello.empty()) {
    std::printf("  the host's hello comes %.1f ms after the minimal client's (medians)\n",
                Median(host_hello) - Median(baseline_hello));
  }
  if (!host_request.empty() && !baseline_hello.empty()) {
    std::printf(
        "  the host's profile-path request comes %.1f ms after the minimal client's hello "
        "(medians)\n",
        Median(host_request) - Median(baseline_hello));
  }
  if (failed)
    std::printf("  %d start(s) did not connect within %lu ms\n", failed, kConnectTimeoutMs);
  // The result is exit code 1 when any start failed, even if the medians were printed.
  return failed ? 1 : 0;
}

}  // namespace browser_sim
