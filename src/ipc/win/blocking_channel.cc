#include "ipc/win/blocking_channel.h"

#include <utility>

#include "base/logging.h"
#include "base/win/message_loop.h"
#include "ipc/ipc_sync_message.h"
#include "ipc/win/blocking_channel_context.h"
#include "ipc/win/pending_sync_send.h"
#include "ipc/win/received_sync_queue.h"

namespace IPC {

BlockingChannel::BlockingChannel(std::string_view channel_id, Channel::Mode mode,
                                 Channel::Listener* listener, base::MessageLoop* io_loop,
                                 HANDLE shutdown_event) {
  base::MessageLoop* const listener_loop = base::MessageLoop::current();
  base::Check(listener_loop != nullptr, "MessageLoop::current()");
  context_ =
      base::MakeRefCounted<BlockingChannelContext>(listener, listener_loop, io_loop, shutdown_event,
                                                   ReceivedSyncQueue::AddChannelOnCurrentThread());
  context_->CreateChannel(channel_id, mode);
  if (!context_->PostToIo(base::MakeTask([context = context_] { context->OnChannelOpened(); }))) {
    // Without an IO thread the channel never connects; the listener hears of it from its loop.
    context_->ChannelError();
  }
  WatchDispatchEvent();
}

BlockingChannel::~BlockingChannel() {
  dispatch_watcher_.StopWatch();
  context_->ClearListener();
  context_->received_queue()->RemoveChannel(context_.get());
  if (context_->PostToIo(base::MakeTask([context = context_] { context->OnCloseChannel(); }))) {
    context_->DetachIoLoop();
  }
}

bool BlockingChannel::Send(std::unique_ptr<Message> message) {
  if (!message) return false;
  // Only a request built as a synchronous catalogue message carries a reply reader; a plain
  // message with the sync flag is sent like any other.
  SyncMessage* const request =
      message->is_sync() ? dynamic_cast<SyncMessage*>(message.get()) : nullptr;
  if (!request) return SendAsync(std::move(message));
  return SendSync(std::move(message), *request);
}

void BlockingChannel::AddFilter(base::RefPtr<MessageFilter> filter) {
  context_->PostToIo(base::MakeTask(
      [context = context_, filter = std::move(filter)] { context->OnAddFilter(filter); }));
}

void BlockingChannel::RemoveFilter(base::RefPtr<MessageFilter> filter) {
  context_->PostToIo(base::MakeTask(
      [context = context_, filter = std::move(filter)] { context->OnRemoveFilter(filter.get()); }));
}

void BlockingChannel::DetachFromIoLoop() { context_->DetachIoLoop(); }

bool BlockingChannel::SendAsync(std::unique_ptr<Message> message) {
  // One read of the member, like SendSync: the copy is what is posted to and what the task holds.
  const base::RefPtr<BlockingChannelContext> context = context_;
  return context->PostToIo(base::MakeTask([context, message = std::move(message)]() mutable {
    context->OnSendMessage(std::move(message));
  }));
}

bool BlockingChannel::SendSync(std::unique_ptr<Message> message, SyncMessage& request) {
  // The context outlives this call even if the front goes away while the sender waits.
  const base::RefPtr<BlockingChannelContext> context = context_;
  const HANDLE shutdown_event = context->shutdown_event();
  if (shutdown_event && ::WaitForSingleObject(shutdown_event, 0) == WAIT_OBJECT_0) return false;
  std::unique_ptr<MessageReplyDeserializer> reader = request.TakeReplyDeserializer();
  if (!reader) return false;  // already sent once
  PendingSyncSend* const pending =
      context->PushPendingSend(std::make_unique<PendingSyncSend>(request.id(), std::move(reader)));
  if (!SendAsync(std::move(message))) {
    static_cast<void>(context->RemovePendingSend(pending));
    return false;
  }

  // Besides its own done event, a sender wakes on the shutdown event itself, so that a shutdown
  // signalled just before it pushed its entry cannot leave it waiting. Only the listener's own
  // thread handles unblock messages while it waits: listener code must not run on a thread that
  // merely happens to be sending.
  ReceivedSyncQueue* const queue = context->received_queue();
  const bool dispatches = ReceivedSyncQueue::ForCurrentThread() == queue;
  HANDLE handles[3];
  DWORD count = 0;
  handles[count++] = pending->done_event.handle();
  if (shutdown_event) handles[count++] = shutdown_event;
  const DWORD dispatch_index = count;
  if (dispatches) handles[count++] = queue->dispatch_event();
  for (;;) {
    const DWORD signalled = ::WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    if (dispatches && signalled == WAIT_OBJECT_0 + dispatch_index) {
      queue->ResetDispatchEvent();
      queue->DispatchMessages();
      continue;
    }
    break;  // done, shut down, or the wait failed
  }

  // Under the pending lock: once the entry is off the stack the IO thread can no longer write
  // into the reply variables.
  const std::unique_ptr<PendingSyncSend> done = context->RemovePendingSend(pending);
  // A reply to the send now on top may have arrived while this one was on top.
  context->PostToIo(base::MakeTask([context] { context->OnRetryParkedReplies(); }));
  return done && done->send_result;
}

void BlockingChannel::WatchDispatchEvent() {
  static_cast<void>(dispatch_watcher_.Watch(context_->received_queue()->dispatch_event(), this));
}

void BlockingChannel::EventSignalled(HANDLE /*event*/) {
  const base::RefPtr<ReceivedSyncQueue> queue(context_->received_queue());
  queue->ResetDispatchEvent();
  // Watch again first: a listener may destroy this front while it handles a message.
  WatchDispatchEvent();
  queue->DispatchMessages();
}

}  // namespace IPC
