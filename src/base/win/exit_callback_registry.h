// ExitCallbackRegistry: clean-up to run when the process's entry point returns.
//
// The entry point keeps one on its stack; while it exists it is the process's current registry.
// Lazily created process-wide objects (thread-local slots, for instance) register their release
// here; the callbacks run newest first when the registry is destroyed. A registry created while
// another exists stacks on it and restores it at destruction.
#ifndef TESSEL_BASE_WIN_EXIT_CALLBACK_REGISTRY_H_
#define TESSEL_BASE_WIN_EXIT_CALLBACK_REGISTRY_H_

#include <utility>
#include <vector>

#include "base/win/critical_section.h"

namespace base {

class ExitCallbackRegistry {
 public:
  using Callback = void (*)(void* argument);

  ExitCallbackRegistry();
  ExitCallbackRegistry(const ExitCallbackRegistry&) = delete;
  ExitCallbackRegistry& operator=(const ExitCallbackRegistry&) = delete;
  // When this is still the current registry: runs the callbacks newest first (under the lock) and
  // makes the previous registry current again.
  ~ExitCallbackRegistry();

  // Adds a callback to the current registry; ignored when there is none.
  static void RegisterCallback(Callback callback, void* argument);

 private:
  CriticalSection lock_;
  std::vector<std::pair<Callback, void*>> callbacks_;
  ExitCallbackRegistry* previous_;
};

}  // namespace base

#endif  // TESSEL_BASE_WIN_EXIT_CALLBACK_REGISTRY_H_
