/*
 * Runs an IPC::Channel in server mode on a private IO thread and relays its events to a delegate's
 * loop. Open and Close block the caller until the IO thread has created or dropped the channel,
 * while Send only posts. Each listener callback on the IO thread reads the clock first and then
 * posts to the delegate through ToDelegate. Those posts are guarded by the shared alive flag,
 * which the destructor clears before closing the pipe and stopping the thread.
 */
#include "tools/browser_sim/win/sim_channel.h"

#include <utility>

#include "base/win/waitable_event.h"

namespace browser_sim {

SimChannel::SimChannel(Delegate* delegate, base::MessageLoop* delegate_loop,
                       std::function<double()> clock)
    : delegate_(delegate), delegate_loop_(delegate_loop), clock_(std::move(clock)) {}

SimChannel::~SimChannel() {
  *alive_ = false;
  Close();
  io_thread_.Stop();
}

void SimChannel::RunOnIo(std::function<void()> work) {
  // Both done and work are captured by reference, so the caller must block until the posted task
  // has signalled.
  base::WaitableEvent done(true, false);
  io_thread_.message_loop()->Post([&] {
    work();
    done.Signal();
  });
  done.Wait();
}

bool SimChannel::Open(std::string_view channel_id) {
  if (open_ || !io_thread_.Start(base::MessageLoop::Kind::kIo)) return false;
  bool connected = false;
  RunOnIo([&] {
    IPC::Channel::Listener* listener = this;
    channel_ = std::make_unique<IPC::Channel>(channel_id, IPC::Channel::Mode::kServer, listener);
    connected = channel_->Connect();
    if (!connected) channel_.reset();
  });
  // open_ is set here, on the caller's thread, only after RunOnIo has returned with the IO
  // thread's result.
  open_ = connected;
  return connected;
}

bool SimChannel::Send(std::unique_ptr<IPC::Message> message) {
  if (!open_) return false;
  io_thread_.message_loop()->Post([this, message = std::move(message)]() mutable {
    // A failed send takes the same path as a pipe error, so the delegate hears OnChannelError.
    if (channel_ && !channel_->Send(std::move(message))) ChannelError();
  });
  return true;
}

void SimChannel::Close() {
  if (!open_) return;
  open_ = false;
  RunOnIo([this] { channel_.reset(); });
}

void SimChannel::ReceiveMessage(const IPC::Message& message) {
  const double t_ms = clock_();
  // The message is a view into the read buffer: it is copied to cross threads.
  ToDelegate([copy = std::make_unique<IPC::Message>(message), t_ms](Delegate* delegate) mutable {
    delegate->OnChannelMessage(std::move(copy), t_ms);
  });
}

void SimChannel::ChannelConnected(std::int32_t peer_pid) {
  const double t_ms = clock_();
  ToDelegate(
      [peer_pid, t_ms](Delegate* delegate) { delegate->OnChannelConnected(peer_pid, t_ms); });
}

void SimChannel::ChannelError() {
  const double t_ms = clock_();
  // The channel has closed itself; drop it so that later sends are refused.
  io_thread_.message_loop()->Post([this] { channel_.reset(); });
  ToDelegate([t_ms](Delegate* delegate) { delegate->OnChannelError(t_ms); });
}

}  // namespace browser_sim
