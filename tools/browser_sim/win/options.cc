/*
 * Turns the simulator's command line into Options, giving host, output and baseline paths
 * defaults. It range-checks the numeric switches and gathers scenario variables from --server, the
 * TESSEL_HTTP_PORT environment variable and loose NAME=VALUE arguments. The first error found sets
 * *error and returns nothing. It rejects a command line that asks for no mode, and one that names
 * single files for several scenarios.
 */
#include "tools/browser_sim/win/options.h"

#include <windows.h>

#include <charconv>
#include <cstdlib>

#include "base/win/wide.h"
#include "tools/browser_sim/message_fields.h"

namespace browser_sim {
namespace {

std::wstring Wide(const std::u16string& text) { return base::win::ToWide(text); }

std::optional<long long> ReadNumber(const std::string& text) {
  long long value = 0;
  // A leading '-' is accepted, a '+' is not, and a value beyond long long fails.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing text is rejected, so "12s" gives nothing.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Options> ReadOptions(const base::CommandLine& command_line,
                                   const std::wstring& default_host,
                                   const std::wstring& own_directory, std::string* error) {
  Options options;
  if (command_line.HasSwitch("scenario")) {
    // Pushed first, so --scenario runs before any loose .scenario files.
    options.scenario_paths.push_back(Wide(command_line.GetSwitchValue("scenario")));
  }
  options.host_program =
      command_line.HasSwitch("host") ? Wide(command_line.GetSwitchValue("host")) : default_host;
  options.in_place = command_line.HasSwitch("in-place");
  options.out_directory =
      command_line.HasSwitch("out") ? Wide(command_line.GetSwitchValue("out")) : L"browser_sim_out";
  options.trace_path = Wide(command_line.GetSwitchValue("trace"));
  // Kept apart from the path, so a bare --screenshot asks for one under its default name.
  options.screenshot = command_line.HasSwitch("screenshot");
  options.screenshot_path = Wide(command_line.GetSwitchValue("screenshot"));
  options.profile_directory = Wide(command_line.GetSwitchValue("profile"));
  if (command_line.HasSwitch("timeout")) {
    const std::optional<long long> seconds =
        ReadNumber(command_line.GetSwitchValueNarrow("timeout"));
    // At most 3600, so the millisecond value (3600000) fits in an int.
    if (!seconds || *seconds <= 0 || *seconds > 3600) {
      *error = "--timeout takes a number of seconds from 1 to 3600";
      return std::nullopt;
    }
    options.timeout_ms = static_cast<int>(*seconds * 1000);
  }
  options.refuse_new_windows = command_line.HasSwitch("refuse-new-windows");
  if (command_line.HasSwitch("remove-cache-since")) {
    options.remove_cache_since =
        ReadNumber(command_line.GetSwitchValueNarrow("remove-cache-since"));
    // Only the form is checked; any integer, including zero or a negative, is taken.
    if (!options.remove_cache_since) {
      *error = "--remove-cache-since takes seconds since 1970";
      return std::nullopt;
    }
  }
  options.quiet = command_line.HasSwitch("quiet");
  if (command_line.HasSwitch("measure-startup")) {
    const std::optional<long long> runs =
        ReadNumber(command_line.GetSwitchValueNarrow("measure-startup"));
    if (!runs || *runs < 1 || *runs > 1000) {
      *error = "--measure-startup takes a number of runs from 1 to 1000";
      return std::nullopt;
    }
    options.measure_startup_runs = static_cast<int>(*runs);
  }
  options.baseline_program = command_line.HasSwitch("baseline")
                                 ? Wide(command_line.GetSwitchValue("baseline"))
                                 : own_directory + L"\\pipe_hello.exe";

  if (command_line.HasSwitch("server")) {
    options.variables["SERVER"] = ToUtf8(command_line.GetSwitchValue("server"));
  } else if (const char* port = std::getenv("TESSEL_HTTP_PORT"); port && *port) {
    options.variables["SERVER"] = std::string("http://127.0.0.1:") + port;
    options.variables["PORT"] = port;
  }
  // Read after the switches, so a loose SERVER=... overrides both sources above.
  for (const std::u16string& loose : command_line.loose_values()) {
    const std::string text = ToUtf8(loose);
    // The suffix test is case-sensitive.
    if (text.ends_with(".scenario")) {
      options.scenario_paths.push_back(Wide(loose));
      continue;
    }
    const std::size_t eq = text.find('=');
    // Split at the first '=': "Q=a=b" sets Q to "a=b" and "A=" sets A empty, while "=x" is
    // refused.
    if (eq == std::string::npos || eq == 0) {
      *error = "unexpected argument \"" + text + "\" (expected NAME=VALUE or FILE.scenario)";
      return std::nullopt;
    }
    options.variables[text.substr(0, eq)] = text.substr(eq + 1);
  }
  // Cache removal and startup measurement each run without a scenario file.
  if (options.scenario_paths.empty() && !options.remove_cache_since &&
      options.measure_startup_runs == 0) {
    *error = "no scenario: give --scenario=FILE";
    return std::nullopt;
  }
  // A bare --screenshot is still allowed here, because each scenario then gets its own file under
  // its folder.
  if (options.scenario_paths.size() > 1 &&
      (!options.trace_path.empty() || !options.profile_directory.empty() ||
       !options.screenshot_path.empty())) {
    *error =
        "--trace, --profile and --screenshot=FILE name one scenario's files; with several "
        "scenarios each writes into OUT\\<scenario name>";
    return std::nullopt;
  }
  return options;
}

}  // namespace browser_sim
