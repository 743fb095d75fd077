#include "ipc/win/blocking_channel_context.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "base/win/message_loop.h"
#include "ipc/ipc_sync_message.h"

namespace IPC {

BlockingChannelContext::BlockingChannelContext(Channel::Listener* listener,
                                               base::MessageLoop* listener_loop,
                                               base::MessageLoop* io_loop, HANDLE shutdown_event,
                                               base::RefPtr<ReceivedSyncQueue> received_queue)
    : listener_(listener),
      listener_loop_(listener_loop),
      io_loop_(io_loop),
      received_queue_(std::move(received_queue)),
      shutdown_event_(shutdown_event) {}

BlockingChannelContext::~BlockingChannelContext() = default;

// --- Listener thread ---------------------------------------------------------------------------

void BlockingChannelContext::CreateChannel(std::string_view channel_id, Channel::Mode mode) {
  channel_ = std::make_unique<Channel>(channel_id, mode, this);
}

void BlockingChannelContext::ClearListener() {
  listener_ = nullptr;
  std::lock_guard guard(loops_lock_);
  listener_loop_ = nullptr;
}

void BlockingChannelContext::DispatchToListener(const Message& message) {
  DispatchConnected(peer_pid_.load(std::memory_order_relaxed));
  if (listener_) listener_->ReceiveMessage(message);
}

void BlockingChannelContext::DispatchConnected(std::int32_t peer_pid) {
  if (!listener_ || connected_dispatched_) return;
  connected_dispatched_ = true;
  listener_->ChannelConnected(peer_pid);
}

void BlockingChannelContext::DispatchError() {
  if (listener_) listener_->ChannelError();
}

// --- Any thread --------------------------------------------------------------------------------

bool BlockingChannelContext::PostToIo(std::unique_ptr<base::Task> task) {
  std::lock_guard guard(loops_lock_);
  if (!io_loop_) return false;
  io_loop_->Post(std::move(task));
  return true;
}

void BlockingChannelContext::DetachIoLoop() {
  std::lock_guard guard(loops_lock_);
  io_loop_ = nullptr;
}

void BlockingChannelContext::PostToListener(std::unique_ptr<base::Task> task) {
  std::lock_guard guard(loops_lock_);
  if (listener_loop_) listener_loop_->Post(std::move(task));
}

PendingSyncSend* BlockingChannelContext::PushPendingSend(std::unique_ptr<PendingSyncSend> pending) {
  std::lock_guard guard(pending_lock_);
  pending_sends_.push_back(std::move(pending));
  return pending_sends_.back().get();
}

std::unique_ptr<PendingSyncSend> BlockingChannelContext::RemovePendingSend(
    PendingSyncSend* pending) {
  std::lock_guard guard(pending_lock_);
  const auto found = std::find_if(pending_sends_.begin(), pending_sends_.end(),
                                  [pending](const auto& entry) { return entry.get() == pending; });
  if (found == pending_sends_.end()) return nullptr;
  std::unique_ptr<PendingSyncSend> taken = std::move(*found);
  pending_sends_.erase(found);
  return taken;
}

// --- IO thread ---------------------------------------------------------------------------------

void BlockingChannelContext::OnChannelOpened() {
  if (shutdown_event_) static_cast<void>(shutdown_watcher_.Watch(shutdown_event_, this));
  // The channel calls back into this context until it is closed on this thread (OnCloseChannel).
  // A detached front never closes it: context and pipe then stay until the process ends.
  AddRef();
  channel_opened_ = true;
  if (!channel_->Connect()) {
    ChannelError();
    return;
  }
  for (const auto& filter : filters_) filter->FilterAdded();
}

void BlockingChannelContext::OnSendMessage(std::unique_ptr<Message> message) {
  // A closed channel (or one whose pipe never opened) refuses the message: that is a channel
  // error again, which also releases a sender waiting for its reply.
  if (!channel_ || !channel_->is_open() || !channel_->Send(std::move(message))) ChannelError();
}

void BlockingChannelContext::OnAddFilter(base::RefPtr<MessageFilter> filter) {
  filters_.push_back(filter);
  if (channel_opened_) filter->FilterAdded();
  // A filter added once the peer's hello has come hears of it all the same (the hello may be read
  // between the channel's opening and this task).
  if (channel_connected_) filter->ChannelConnected(peer_pid_.load(std::memory_order_relaxed));
}

void BlockingChannelContext::OnRemoveFilter(MessageFilter* filter) {
  const auto found = std::find_if(filters_.begin(), filters_.end(),
                                  [filter](const auto& entry) { return entry.get() == filter; });
  if (found == filters_.end()) return;
  const base::RefPtr<MessageFilter> removed = *found;
  filters_.erase(found);
  removed->FilterRemoved();
}

void BlockingChannelContext::OnCloseChannel() {
  CancelPendingSends();
  shutdown_watcher_.StopWatch();
  for (const auto& filter : filters_) filter->FilterRemoved();
  filters_.clear();
  channel_.reset();
  received_queue_->DropEntries(this);
  if (std::exchange(channel_opened_, false)) Release();  // the channel's reference
}

void BlockingChannelContext::OnRetryParkedReplies() {
  received_queue_->RetryParkedReplies(
      this,
      [this](const Message& reply) {
        std::lock_guard guard(pending_lock_);
        return MatchTopLocked(reply);
      },
      [this](const Message& reply) {
        std::lock_guard guard(pending_lock_);
        return !AnswersPendingSendLocked(reply);
      });
}

void BlockingChannelContext::ReceiveMessage(const Message& message) {
  for (const auto& filter : filters_) {
    if (filter->ReceiveMessage(message)) return;
  }
  bool answers_older_send = false;
  if (message.is_reply()) {
    std::lock_guard guard(pending_lock_);
    if (MatchTopLocked(message)) return;
    answers_older_send = AnswersPendingSendLocked(message);
  }
  // Only a request the peer waits on may run inside a blocked send of this side (else both would
  // wait for good); on anything else the peer's unblock bit changes nothing, so that a close or a
  // creation never runs in the middle of the code that sent.
  if (message.should_unblock() && message.is_sync() && !message.is_reply()) {
    // Under loops_lock_, so that a front going away cannot leave an entry for a listener loop that
    // is gone.
    std::lock_guard guard(loops_lock_);
    if (listener_loop_) {
      received_queue_->QueueUnblockMessage(message, base::RefPtr<BlockingChannelContext>(this));
    }
    return;
  }
  if (message.is_reply()) {
    // A reply to an older send waits until the sends above it are done. One that answers no send
    // of ours (a stray or repeated reply) has nobody to wait for and is dropped.
    if (answers_older_send) {
      received_queue_->ParkReply(message, base::RefPtr<BlockingChannelContext>(this));
    }
    return;
  }
  auto copy = std::make_unique<Message>(message);
  PostToListener(base::MakeTask([self = base::RefPtr<BlockingChannelContext>(this),
                                 copy = std::move(copy)] { self->DispatchToListener(*copy); }));
}

void BlockingChannelContext::ChannelConnected(std::int32_t peer_pid) {
  peer_pid_.store(peer_pid, std::memory_order_relaxed);
  channel_connected_ = true;
  for (const auto& filter : filters_) filter->ChannelConnected(peer_pid);
  PostToListener(base::MakeTask([self = base::RefPtr<BlockingChannelContext>(this), peer_pid] {
    self->DispatchConnected(peer_pid);
  }));
}

void BlockingChannelContext::ChannelError() {
  CancelPendingSends();
  shutdown_watcher_.StopWatch();
  for (const auto& filter : filters_) filter->ChannelError();
  PostToListener(base::MakeTask(
      [self = base::RefPtr<BlockingChannelContext>(this)] { self->DispatchError(); }));
}

void BlockingChannelContext::EventSignalled(HANDLE /*event*/) { CancelPendingSends(); }

bool BlockingChannelContext::MatchTopLocked(const Message& reply) {
  if (pending_sends_.empty() || !reply.is_reply()) return false;
  PendingSyncSend& top = *pending_sends_.back();
  if (!SyncMessage::IsMessageReplyTo(reply, top.id)) return false;
  if (!top.reply_matched) {
    top.reply_matched = true;
    // False, with nothing written, for a reply with the reply-error bit.
    top.send_result = top.deserializer->SerializeOutputParameters(reply);
    top.done_event.Signal();
  }
  return true;
}

bool BlockingChannelContext::AnswersPendingSendLocked(const Message& reply) const {
  int id;
  if (!SyncMessage::ReadMessageId(reply, &id)) return false;
  return std::any_of(pending_sends_.begin(), pending_sends_.end(), [id](const auto& pending) {
    return pending->id == id && !pending->reply_matched;
  });
}

void BlockingChannelContext::CancelPendingSends() {
  std::lock_guard guard(pending_lock_);
  for (const auto& pending : pending_sends_) pending->done_event.Signal();
}

}  // namespace IPC
