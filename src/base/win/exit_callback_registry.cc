/*
 * Registries form a stack through g_current and each previous_ link; registration always goes to
 * the newest one.
 */
#include "base/win/exit_callback_registry.h"

#include <atomic>
#include <mutex>

namespace base {
namespace {

std::atomic<ExitCallbackRegistry*> g_current{nullptr};

}  // namespace

ExitCallbackRegistry::ExitCallbackRegistry() : previous_(g_current.exchange(this)) {}

ExitCallbackRegistry::~ExitCallbackRegistry() {
  if (g_current.load() != this) return;  // an inner registry outlived us: leave it in charge
  {
    std::lock_guard guard(lock_);
    while (!callbacks_.empty()) {
      // Taking from the back runs the newest first; the lock is re-entrant, so a callback
      // registering again on this thread is run by this same loop.
      const auto [callback, argument] = callbacks_.back();
      callbacks_.pop_back();
      callback(argument);
    }
  }
  g_current.store(previous_);
}

void ExitCallbackRegistry::RegisterCallback(Callback callback, void* argument) {
  ExitCallbackRegistry* registry = g_current.load();
  if (!registry || !callback) return;
  std::lock_guard guard(registry->lock_);
  registry->callbacks_.emplace_back(callback, argument);
}

}  // namespace base
