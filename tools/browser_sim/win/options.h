// The simulator's command line:
//
//   browser_sim.exe [options] --scenario=FILE [MORE.scenario ...] [NAME=VALUE ...]
//
//   --scenario=FILE         the scenario to run (NAME=VALUE pairs define $NAME for it); loose
//                           arguments ending in ".scenario" are more scenarios, run one after the
//                           other in the same frame window, each with a host of its own and its
//                           own folder OUT\<scenario name> for what OUT would hold
//   --host=PATH             the engine host (default: the one built beside this program)
//   --in-place              run the host where it is (default: from a copy in OUT\host, so that
//                           its debug.log belongs to this run)
//   --out=DIR               where the trace, the profile folder and screenshots go
//                           (default: .\browser_sim_out)
//   --trace=FILE            default OUT\trace.jsonl
//   --screenshot[=FILE]     PNG of the frame window after the last step (default
//                           OUT\screenshot.png)
//   --profile=DIR           the profile folder given to the host (default OUT\profile)
//                           (--trace, --profile and --screenshot=FILE: one scenario only)
//   --server=URL            $SERVER (default http://127.0.0.1:<TESSEL_HTTP_PORT> when that is set)
//   --timeout=SECONDS       default time-out of expect steps (10)
//   --refuse-new-windows    answer ViewHostMsg_CreateWindow with routing id -2
//   --remove-cache-since=T  instead of a scenario: start the host in its cache-removal mode
//   --quiet                 no line per step
//   --measure-startup=N     instead of a scenario: time N host starts against N starts of
//   [--baseline=PATH]       pipe_hello.exe (or PATH), interleaved, and print the medians
//
// Paths are Windows paths (a Linux path under Wine: Z:\...). A loose argument starting with "/"
// reads as a switch.
#ifndef TESSEL_TOOLS_BROWSER_SIM_WIN_OPTIONS_H_
#define TESSEL_TOOLS_BROWSER_SIM_WIN_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "tools/browser_sim/scenario.h"

namespace browser_sim {

struct Options {
  std::vector<std::wstring> scenario_paths;
  std::wstring host_program;
  bool in_place = false;
  std::wstring out_directory;
  std::wstring trace_path;         // empty: OUT\trace.jsonl
  bool screenshot = false;         // a screenshot at the end
  std::wstring screenshot_path;    // empty: OUT\screenshot.png
  std::wstring profile_directory;  // empty: OUT\profile
  int timeout_ms = 10000;
  bool refuse_new_windows = false;
  std::optional<long long> remove_cache_since;
  bool quiet = false;
  int measure_startup_runs = 0;
  std::wstring baseline_program;
  Variables variables;  // SERVER, PORT and the NAME=VALUE arguments
};

// The options, or nothing with *error saying what is wrong. default_host: the host built beside
// this program; own_directory: this program's folder.
[[nodiscard]] std::optional<Options> ReadOptions(const base::CommandLine& command_line,
                                                 const std::wstring& default_host,
                                                 const std::wstring& own_directory,
                                                 std::string* error);

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_WIN_OPTIONS_H_
