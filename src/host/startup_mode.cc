/*
 * Reads the start-up mode and its arguments from switch values only, parsing numbers with
 * base::ParseLeadingInt.
 */
#include "host/startup_mode.h"

#include "base/string_number.h"
#include "host/host_switches.h"

namespace startup {

Mode ChooseMode(const base::CommandLine& command_line) {
  // The whole value is compared, so "RemoveCacheIE" or "removecacheie2" starts the engine host.
  return command_line.GetSwitchValue(switches::kType) == switches::kTypeRemoveCacheIe
             ? Mode::kCacheRemoval
             : Mode::kEngineHost;
}

CacheRemovalRequest ReadCacheRemovalRequest(const base::CommandLine& command_line) {
  CacheRemovalRequest request;
  request.profile_path = command_line.GetSwitchValue(switches::kProfilePath);
  request.begin_time =
      base::ParseLeadingInt(command_line.GetSwitchValueNarrow(switches::kBeginTime));
  request.end_time = base::ParseLeadingInt(command_line.GetSwitchValueNarrow(switches::kEndTime));
  return request;
}

std::int32_t ReadBrowserProcessId(const base::CommandLine& command_line) {
  // Only the leading digits count: a channel identifier that starts with "1234" followed by a
  // non-digit yields 1234.
  return base::ParseLeadingInt(command_line.GetSwitchValueNarrow(switches::kChannel));
}

}  // namespace startup
