// The start-up benchmark: how long the engine host takes from its process start to its hello and
// to its first request (ViewHostMsg_GetProfilePath), beside a minimal Windows program that only
// opens the pipe and writes a hello (pipe_hello.exe). Both are started the same way, from copies
// in the same folder, interleaved, on the same pipe code; the medians are printed.
#ifndef TESSEL_TOOLS_BROWSER_SIM_WIN_STARTUP_BENCHMARK_H_
#define TESSEL_TOOLS_BROWSER_SIM_WIN_STARTUP_BENCHMARK_H_

#include "tools/browser_sim/win/options.h"

namespace browser_sim {

// Returns the process exit code: 0 when every run connected.
int RunStartupBenchmark(const Options& options);

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_WIN_STARTUP_BENCHMARK_H_
