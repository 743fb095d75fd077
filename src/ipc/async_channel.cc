#include "ipc/async_channel.h"

#include <mutex>
#include <utility>

#include "base/critical_section.h"
#include "base/logging.h"
#include "base/message_loop.h"

namespace IPC {

// Shared by the front (listener thread), the tasks posted to either thread and the channel's
// callbacks on the IO thread.
class AsyncChannel::Context : public base::RefCountedThreadSafe<Context>, public Channel::Listener {
 public:
  Context(Channel::Listener* listener, base::MessageLoop* listener_loop, base::MessageLoop* io_loop)
      : listener_(listener), listener_loop_(listener_loop), io_loop_(io_loop) {}

  // Listener thread.
  void OpenChannel(std::string_view channel_id, Channel::Mode mode) {
    channel_ = std::make_unique<Channel>(channel_id, mode, this);
  }
  void ClearListener() { listener_ = nullptr; }
  void Detach() {
    std::lock_guard guard(io_loop_lock_);
    io_loop_ = nullptr;
  }
  // Any thread. False (the task deleted unrun) once detached.
  bool PostToIo(std::unique_ptr<base::Task> task) {
    std::lock_guard guard(io_loop_lock_);
    if (!io_loop_) return false;
    io_loop_->Post(std::move(task));
    return true;
  }
  // Listener thread: the channel will never connect.
  void ReportErrorSoon() {
    listener_loop_->Post([self = base::RefPtr<Context>(this)] { self->DispatchError(); });
  }

  // IO thread.
  void OnChannelOpened() {
    // The channel calls back into this context until it is closed on this thread (OnClose). When
    // the front is detached that never happens, and context and pipe stay until the process ends.
    AddRef();
    if (!channel_->Connect()) ChannelError();
  }
  void OnSend(std::unique_ptr<Message> message) {
    if (!channel_->Send(std::move(message))) ChannelError();
  }
  void OnClose() {
    channel_.reset();
    Release();
  }

  // Channel::Listener, on the IO thread: copy and hand over to the listener's thread.
  void ReceiveMessage(const Message& message) override {
    auto copy = std::make_unique<Message>(message);
    listener_loop_->Post([self = base::RefPtr<Context>(this), copy = std::move(copy)] {
      self->DispatchMessage(*copy);
    });
  }
  void ChannelConnected(std::int32_t peer_pid) override {
    listener_loop_->Post(
        [self = base::RefPtr<Context>(this), peer_pid] { self->DispatchConnected(peer_pid); });
  }
  void ChannelError() override { ReportErrorSoon(); }

 private:
  // Listener thread.
  void DispatchConnected(std::int32_t peer_pid) {
    if (!listener_ || connected_dispatched_) return;
    connected_dispatched_ = true;
    listener_->ChannelConnected(peer_pid);
  }
  void DispatchMessage(const Message& message) {
    if (listener_) listener_->ReceiveMessage(message);
  }
  void DispatchError() {
    if (listener_) listener_->ChannelError();
  }

  Channel::Listener* listener_;  // listener thread only; cleared by the front
  base::MessageLoop* const listener_loop_;
  bool connected_dispatched_ = false;  // listener thread only
  base::CriticalSection io_loop_lock_;
  base::MessageLoop* io_loop_;        // under io_loop_lock_; cleared when detached
  std::unique_ptr<Channel> channel_;  // built on the listener thread, then IO thread only
};

AsyncChannel::AsyncChannel(std::string_view channel_id, Channel::Mode mode,
                           Channel::Listener* listener, base::MessageLoop* io_loop) {
  base::MessageLoop* const listener_loop = base::MessageLoop::current();
  base::Check(listener_loop != nullptr, "MessageLoop::current()");
  context_ = base::MakeRefCounted<Context>(listener, listener_loop, io_loop);
  context_->OpenChannel(channel_id, mode);
  if (!context_->PostToIo(base::MakeTask([context = context_] { context->OnChannelOpened(); }))) {
    context_->ReportErrorSoon();
  }
}

AsyncChannel::~AsyncChannel() {
  context_->ClearListener();
  if (context_->PostToIo(base::MakeTask([context = context_] { context->OnClose(); }))) {
    context_->Detach();
  }
}

bool AsyncChannel::Send(std::unique_ptr<Message> message) {
  return context_->PostToIo(
      base::MakeTask([context = context_, message = std::move(message)]() mutable {
        context->OnSend(std::move(message));
      }));
}

void AsyncChannel::DetachFromIoLoop() { context_->Detach(); }

}  // namespace IPC
