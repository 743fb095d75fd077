// EventWatcher: calls a delegate on the watching thread's MessageLoop when a kernel event is
// signalled. One event at a time; the watch ends after one signal (watch again for more).
//
//   watcher_.Watch(dispatch_event, this);  // EventSignalled runs later as a task of this loop
//
// The wait runs in the system's thread pool. Stopping the watch (or destroying the watcher, or the
// loop going away) guarantees that the delegate is not called afterwards.
#ifndef TESSEL_BASE_WIN_EVENT_WATCHER_H_
#define TESSEL_BASE_WIN_EVENT_WATCHER_H_

#include <windows.h>

#include "base/ref_counted.h"
#include "base/win/message_loop.h"

namespace base {

class EventWatcher : private MessageLoop::DestructionObserver {
 public:
  class Delegate {
   public:
    virtual void EventSignalled(HANDLE event) = 0;

   protected:
    ~Delegate() = default;
  };

  EventWatcher() = default;
  EventWatcher(const EventWatcher&) = delete;
  EventWatcher& operator=(const EventWatcher&) = delete;
  ~EventWatcher();

  // Starts watching on the current thread's loop; false when a watch is already active or the wait
  // cannot be registered.
  [[nodiscard]] bool Watch(HANDLE event, Delegate* delegate);
  // Ends the active watch, waiting for a callback of the pool that is running; the delegate will
  // not be called. True when a watch was active.
  bool StopWatch();

  // The watched event, or null.
  [[nodiscard]] HANDLE GetWatchedEvent() const noexcept;

 private:
  // Shared with the pool's callback and the task it posts; outlives the watcher if it must.
  struct WatchState : RefCountedThreadSafe<WatchState> {
    EventWatcher* watcher = nullptr;  // cleared when the watch is stopped (loop thread only)
    HANDLE event = nullptr;
    MessageLoop* origin_loop = nullptr;
    Delegate* delegate = nullptr;
  };

  static void CALLBACK DoneWaiting(void* state, BOOLEAN timed_out);
  void WillDestroyCurrentMessageLoop() override;

  HANDLE wait_object_ = nullptr;
  RefPtr<WatchState> watch_;
};

}  // namespace base

#endif  // TESSEL_BASE_WIN_EVENT_WATCHER_H_
