/*
 * Keeps, for each listener thread, a list of unblock messages and a list of parked replies, with
 * each entry holding a reference to its channel's context. AddChannelOnCurrentThread creates the
 * thread's queue in a thread-local slot on first use and counts channels, and RemoveChannel undoes
 * one count. The IO thread queues unblock messages, signals the dispatch event and posts at most
 * one dispatch task at a time, and the listener thread empties the list in DispatchMessages.
 * Parked replies are retried per context through the caller's match and staleness tests. Entries
 * removed under the lock are destroyed only after it is released.
 */
#include "ipc/win/received_sync_queue.h"

#include <mutex>
#include <utility>

#include "base/win/lazy_tls_slot.h"
#include "base/win/message_loop.h"
#include "ipc/win/blocking_channel_context.h"

namespace IPC {
namespace {

// The queue of the calling thread; it holds no reference (the thread's channels do).
constinit base::LazyTlsSlot g_thread_queue;

}  // namespace

// The first call on a thread binds the queue to that thread's current loop; later calls only raise
// the count, so each call needs exactly one matching RemoveChannel.
base::RefPtr<ReceivedSyncQueue> ReceivedSyncQueue::AddChannelOnCurrentThread() {
  auto* queue = static_cast<ReceivedSyncQueue*>(g_thread_queue.Get());
  if (!queue) {
    queue = new ReceivedSyncQueue(base::MessageLoop::current());
    g_thread_queue.Set(queue);
  }
  ++queue->channel_count_;
  return base::RefPtr<ReceivedSyncQueue>(queue);
}

ReceivedSyncQueue* ReceivedSyncQueue::ForCurrentThread() noexcept {
  return static_cast<ReceivedSyncQueue*>(g_thread_queue.Get());
}

ReceivedSyncQueue::ReceivedSyncQueue(base::MessageLoop* listener_loop)
    : listener_loop_(listener_loop) {}

ReceivedSyncQueue::~ReceivedSyncQueue() = default;

void ReceivedSyncQueue::RemoveChannel(const BlockingChannelContext* context) {
  DropEntries(context);
  // The slot is cleared only when the count reaches zero and the slot still points here; with two
  // channels, the first removal leaves the count at 1 and the slot set.
  if (--channel_count_ == 0 && g_thread_queue.Get() == this) g_thread_queue.Set(nullptr);
}

void ReceivedSyncQueue::DropEntries(const BlockingChannelContext* context) {
  // The entries hold references to the context, which holds one to this queue: drop them here,
  // and destroy them outside the lock.
  std::deque<Entry> dropped;
  {
    std::lock_guard guard(lock_);
    // Both lists are searched; erase returns the following position, so the iterator is advanced
    // only when nothing was removed.
    for (std::deque<Entry>* list : {&message_queue_, &received_replies_}) {
      for (auto it = list->begin(); it != list->end();) {
        if (it->context.get() == context) {
          dropped.push_back(std::move(*it));
          it = list->erase(it);
        } else {
          ++it;
        }
      }
    }
  }
}

void ReceivedSyncQueue::QueueUnblockMessage(const Message& message,
                                            base::RefPtr<BlockingChannelContext> context) {
  auto copy = std::make_unique<Message>(message);
  bool post_task = false;
  {
    std::lock_guard guard(lock_);
    message_queue_.push_back(Entry{std::move(copy), std::move(context)});
    dispatch_event_.Signal();
    // std::exchange returns the old flag, so only the call that turns it from false to true posts
    // a task, and a burst of messages gives one task. The task clears the flag before it drains,
    // so a message queued during the drain posts a new task.
    post_task = !std::exchange(task_pending_, true);
  }
  // Without a listener loop no task is posted, but the event is already signaled for a thread
  // waiting in a synchronous send.
  if (post_task && listener_loop_) {
    listener_loop_->Post([self = base::RefPtr<ReceivedSyncQueue>(this)] {
      {
        std::lock_guard guard(self->lock_);
        self->task_pending_ = false;
      }
      self->DispatchMessages();
    });
  }
}

void ReceivedSyncQueue::DispatchMessages() {
  for (;;) {
    Entry entry;
    {
      std::lock_guard guard(lock_);
      if (message_queue_.empty()) return;
      entry = std::move(message_queue_.front());
      message_queue_.pop_front();
    }
    // The listener runs without the lock held, so it may queue or send; each turn re-takes the
    // lock to pop one entry, and the entry is destroyed at the end of the turn.
    entry.context->DispatchToListener(*entry.message);
  }
}

void ReceivedSyncQueue::ParkReply(const Message& reply,
                                  base::RefPtr<BlockingChannelContext> context) {
  auto copy = std::make_unique<Message>(reply);
  std::lock_guard guard(lock_);
  received_replies_.push_back(Entry{std::move(copy), std::move(context)});
}

bool ReceivedSyncQueue::RetryParkedReplies(const BlockingChannelContext* context,
                                           const std::function<bool(const Message&)>& try_match,
                                           const std::function<bool(const Message&)>& is_stale) {
  std::deque<Entry> done;  // destroyed outside the lock
  bool taken = false;
  {
    std::lock_guard guard(lock_);
    for (auto it = received_replies_.begin(); it != received_replies_.end();) {
      if (it->context.get() != context) {
        ++it;
        continue;
      }
      // Only this context's replies are offered; the first match ends the walk, so later replies
      // stay parked for the next retry.
      if (try_match(*it->message)) {
        done.push_back(std::move(*it));
        received_replies_.erase(it);
        taken = true;
        break;
      }
      if (is_stale(*it->message)) {
        done.push_back(std::move(*it));
        it = received_replies_.erase(it);
        continue;
      }
      ++it;
    }
  }
  return taken;
}

std::size_t ReceivedSyncQueue::parked_reply_count() {
  std::lock_guard guard(lock_);
  return received_replies_.size();
}

}  // namespace IPC
