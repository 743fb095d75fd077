// ChildProcess_IE: the engine host's process object. It owns the IO thread on which the pipe to
// the browser lives, the process-wide shutdown event, the count of live views that keeps the
// process running, and the main-thread object.
#ifndef TESSEL_HOST_WIN_CHILD_PROCESS_IE_H_
#define TESSEL_HOST_WIN_CHILD_PROCESS_IE_H_

#include <windows.h>

#include <memory>

#include "base/win/thread.h"
#include "base/win/waitable_event.h"

class ChildThread_IE;

class ChildProcess_IE {
 public:
  // Becomes the process's instance and starts the IO thread "Tessel_ChildIOThread" (an IO loop,
  // default stack), returning once the thread's loop exists.
  ChildProcess_IE();
  ChildProcess_IE(const ChildProcess_IE&) = delete;
  ChildProcess_IE& operator=(const ChildProcess_IE&) = delete;
  // Signals the shutdown event, destroys the main-thread object, stops the IO thread.
  virtual ~ChildProcess_IE();

  // The process's instance, or null outside its lifetime.
  [[nodiscard]] static ChildProcess_IE* current() noexcept { return child_process_; }

  // Takes the main-thread object; one held before is destroyed.
  void set_main_thread(std::unique_ptr<ChildThread_IE> main_thread);
  [[nodiscard]] ChildThread_IE* main_thread() const noexcept { return main_thread_.get(); }

  // Main thread: every live view holds one reference. Releasing the last one quits the current
  // loop, unless the main thread asked for a shutdown check and the channel is still healthy.
  void AddProcessRef();
  void ReleaseProcessRef();

  // Signalled when the process object goes away; blocked synchronous sends wake on it.
  [[nodiscard]] HANDLE ShutdownEvent() const noexcept { return shutdown_event_.handle(); }
  // The IO thread's loop (null if the thread could not start).
  [[nodiscard]] base::MessageLoop* io_message_loop() const noexcept {
    return io_thread_.message_loop();
  }

 private:
  static ChildProcess_IE* child_process_;

  int ref_count_ = 0;
  base::WaitableEvent shutdown_event_;
  base::Thread io_thread_;
  std::unique_ptr<ChildThread_IE> main_thread_;
};

#endif  // TESSEL_HOST_WIN_CHILD_PROCESS_IE_H_
