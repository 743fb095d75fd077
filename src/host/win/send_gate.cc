/*
 * Any thread sends under a shared lock, while Close takes the lock exclusively and nulls the
 * sender, so every later send fails.
 */
#include "host/win/send_gate.h"

#include <mutex>

bool SendGate::Send(std::unique_ptr<IPC::Message> message) {
  std::shared_lock guard(mutex_);
  if (!sender_) return false;
  return sender_->Send(std::move(message));
}

void SendGate::Close() {
  std::unique_lock guard(mutex_);
  sender_ = nullptr;
}

bool SendGate::closed() const {
  std::shared_lock guard(mutex_);
  return sender_ == nullptr;
}
