#include "base/win/event_watcher.h"

namespace base {

EventWatcher::~EventWatcher() { StopWatch(); }

bool EventWatcher::Watch(HANDLE event, Delegate* delegate) {
  if (wait_object_) return false;
  MessageLoop* const loop = MessageLoop::current();
  if (!loop || !event || !delegate) return false;
  RefPtr<WatchState> watch = MakeRefCounted<WatchState>();
  watch->watcher = this;
  watch->event = event;
  watch->origin_loop = loop;
  watch->delegate = delegate;
  // The watcher's reference keeps the state alive while the pool may still call back.
  if (!::RegisterWaitForSingleObject(&wait_object_, event, &EventWatcher::DoneWaiting, watch.get(),
                                     INFINITE, WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD)) {
    wait_object_ = nullptr;
    return false;
  }
  watch_ = std::move(watch);
  loop->AddDestructionObserver(this);
  return true;
}

bool EventWatcher::StopWatch() {
  if (!wait_object_) return false;
  // INVALID_HANDLE_VALUE: wait for a callback that is running right now to finish.
  ::UnregisterWaitEx(wait_object_, INVALID_HANDLE_VALUE);
  wait_object_ = nullptr;
  watch_->watcher = nullptr;  // a task already posted will do nothing
  watch_->origin_loop->RemoveDestructionObserver(this);
  watch_ = RefPtr<WatchState>();
  return true;
}

HANDLE EventWatcher::GetWatchedEvent() const noexcept { return watch_ ? watch_->event : nullptr; }

void CALLBACK EventWatcher::DoneWaiting(void* state, BOOLEAN /*timed_out*/) {
  RefPtr<WatchState> watch(static_cast<WatchState*>(state));
  watch->origin_loop->Post([watch] {
    EventWatcher* const watcher = watch->watcher;
    if (!watcher) return;  // stopped meanwhile
    // End the watch first: the delegate may watch again.
    watcher->StopWatch();
    watch->delegate->EventSignalled(watch->event);
  });
}

void EventWatcher::WillDestroyCurrentMessageLoop() { StopWatch(); }

}  // namespace base
