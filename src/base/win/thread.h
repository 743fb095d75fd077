// Thread: a named worker thread that runs a MessageLoop of a chosen kind.
//
//   base::Thread io("Tessel_ChildIOThread");
//   if (!io.Start(base::MessageLoop::Kind::kIo)) ...;
//   io.message_loop()->Post([] { ... });
//   io.Stop();  // the loop runs what was posted before, then the thread ends
#ifndef TESSEL_BASE_WIN_THREAD_H_
#define TESSEL_BASE_WIN_THREAD_H_

#include <windows.h>

#include <cstddef>
#include <string>

#include "base/win/message_loop.h"
#include "base/win/scoped_handle.h"

namespace base {

class Thread {
 public:
  explicit Thread(std::string name);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();  // stops the thread

  // Starts the thread and waits until its loop exists. stack_size 0: the default stack; otherwise
  // that much address space is reserved for it.
  [[nodiscard]] bool Start(MessageLoop::Kind kind, std::size_t stack_size = 0);
  // Asks the loop to quit after its pending immediate work and waits for the thread to end.
  void Stop();

  // The thread's loop while the thread runs, else null.
  [[nodiscard]] MessageLoop* message_loop() const noexcept { return message_loop_; }
  [[nodiscard]] DWORD thread_id() const noexcept { return thread_id_; }
  [[nodiscard]] const std::string& name() const noexcept { return name_; }

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void Main();

  const std::string name_;
  MessageLoop::Kind kind_ = MessageLoop::Kind::kDefault;
  win::ScopedHandle thread_;
  win::ScopedHandle startup_event_;
  MessageLoop* message_loop_ = nullptr;
  DWORD thread_id_ = 0;
  bool stopping_ = false;
};

}  // namespace base

#endif  // TESSEL_BASE_WIN_THREAD_H_
