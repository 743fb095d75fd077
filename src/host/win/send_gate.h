// SendGate: the way to the channel for threads other than the main thread. The main-thread object
// owns the channel and destroys it at exit while control threads may still be sending; they hold
// the gate by reference and send through it, and closing the gate waits for the sends in progress
// and refuses every later one, so no thread reaches a destroyed channel.
//
//   base::RefPtr<SendGate> gate = main_thread.send_gate();   // any thread keeps it
//   gate->Send(std::move(message));                          // false once closed
//   gate->Close();                                           // main thread, before the channel
//   goes
#ifndef TESSEL_HOST_WIN_SEND_GATE_H_
#define TESSEL_HOST_WIN_SEND_GATE_H_

#include <memory>
#include <shared_mutex>

#include "base/ref_counted.h"
#include "ipc/ipc_message.h"

class SendGate : public base::RefCountedThreadSafe<SendGate> {
 public:
  explicit SendGate(IPC::Message::Sender* sender) noexcept : sender_(sender) {}

  // Any thread: hands the message to the sender while the gate is open; deletes it otherwise.
  bool Send(std::unique_ptr<IPC::Message> message);
  // Waits for the sends in progress (a blocked synchronous send must already have been woken)
  // and closes the gate for good.
  void Close();
  [[nodiscard]] bool closed() const;

 private:
  friend class base::RefCountedThreadSafe<SendGate>;
  ~SendGate() = default;

  mutable std::shared_mutex mutex_;
  IPC::Message::Sender* sender_;  // under mutex_; null once closed
};

#endif  // TESSEL_HOST_WIN_SEND_GATE_H_
