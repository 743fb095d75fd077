// MessagePump: what a MessageLoop waits with. The loop hands the pump a Delegate that does the
// loop's work; the pump decides when to call it and how to sleep in between (window messages on
// the UI thread, an I/O completion port on the IO thread).
#ifndef TESSEL_BASE_WIN_MESSAGE_PUMP_H_
#define TESSEL_BASE_WIN_MESSAGE_PUMP_H_

#include <cstdint>

#include "base/ref_counted.h"

namespace base {

class MessagePump : public RefCountedThreadSafe<MessagePump> {
 public:
  class Delegate {
   public:
    // Runs one immediate task; true when it did.
    virtual bool RunImmediateWork() = 0;
    // Runs one due delayed task; reports the next delayed run time (0: none). True when it ran one.
    virtual bool RunDueWork(std::int64_t* next_run_time) = 0;
    // Work for an idle loop (deferred non-nestable tasks, honouring a quit request).
    virtual bool RunIdleWork() = 0;

   protected:
    ~Delegate() = default;
  };

  virtual ~MessagePump() = default;

  // Runs until Quit is called for this run; may be nested.
  virtual void Run(Delegate* delegate) = 0;
  // Ends the innermost Run once it returns to its loop.
  virtual void Quit() = 0;
  // Callable from any thread: makes the running pump call RunImmediateWork soon.
  virtual void WakeUp() = 0;
  // The earliest delayed task is due at run_time (wall clock, microseconds).
  virtual void WakeUpAt(std::int64_t run_time) = 0;
};

}  // namespace base

#endif  // TESSEL_BASE_WIN_MESSAGE_PUMP_H_
