// What the command line asks the process to do at start-up, read without touching the system.
#ifndef TESSEL_HOST_STARTUP_MODE_H_
#define TESSEL_HOST_STARTUP_MODE_H_

#include <cstdint>
#include <string>

#include "base/command_line.h"

namespace startup {

enum class Mode {
  kEngineHost,    // connect to the browser's pipe and host views until it goes away
  kCacheRemoval,  // delete the engine's cache entries used after a time, then exit
};

// The cache-removal mode when the switch "type" is exactly "removecacheie" (letter case included),
// the engine host otherwise.
[[nodiscard]] Mode ChooseMode(const base::CommandLine& command_line);

struct CacheRemovalRequest {
  std::u16string profile_path;
  std::int64_t begin_time = 0;  // seconds since 1970-01-01 UTC, sign-extended from 32 bits
  std::int32_t end_time = 0;    // read and kept; the removal has no upper bound
};

// The switches of the cache-removal mode; a missing or non-numeric time reads as 0.
[[nodiscard]] CacheRemovalRequest ReadCacheRemovalRequest(const base::CommandLine& command_line);

// The browser's process id: the leading number of the channel identifier, 0 when there is none.
[[nodiscard]] std::int32_t ReadBrowserProcessId(const base::CommandLine& command_line);

}  // namespace startup

#endif  // TESSEL_HOST_STARTUP_MODE_H_
