// The interceptor of this process, on the platform it runs on.
#ifndef TESSEL_HOOK_SYSTEM_INTERCEPTOR_H_
#define TESSEL_HOOK_SYSTEM_INTERCEPTOR_H_

#include "hook/interceptor.h"
#include "hook/platform.h"

namespace hook {

// Both are created on first use and live until the process ends (trampolines must outlive every
// call through them). Defined by the platform layer (Windows, or POSIX for native builds).
[[nodiscard]] Platform& SystemPlatform() noexcept;
[[nodiscard]] Interceptor& SystemInterceptor() noexcept;

}  // namespace hook

#endif  // TESSEL_HOOK_SYSTEM_INTERCEPTOR_H_
