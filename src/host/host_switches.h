// Command-line switches the browser starts the engine host with.
#ifndef TESSEL_HOST_HOST_SWITCHES_H_
#define TESSEL_HOST_HOST_SWITCHES_H_

namespace switches {

// Start-up mode; kTypeRemoveCacheIe selects the cache-removal mode, anything else the engine host.
inline constexpr char kType[] = "type";
inline constexpr char16_t kTypeRemoveCacheIe[] = u"removecacheie";
// Channel identifier: names the browser's pipe; its leading number is the browser's process id.
inline constexpr char kChannel[] = "channel";
// Cache-removal mode: the browser profile and the time range (seconds since 1970, UTC).
inline constexpr char kProfilePath[] = "profilepath";
inline constexpr char kBeginTime[] = "begintime";
inline constexpr char kEndTime[] = "endtime";

}  // namespace switches

#endif  // TESSEL_HOST_HOST_SWITCHES_H_
