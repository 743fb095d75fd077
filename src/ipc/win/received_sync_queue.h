// IPC::ReceivedSyncQueue: what the IO thread sets aside for a listener thread while synchronous
// sends may be in progress. One per listener thread, shared by every blocking channel created on
// that thread, found through a thread-local slot.
//
// It holds two lists:
//   - unblock messages (flag 0x20) for the thread's listeners, in arrival order. The IO thread
//     queues them, signals the dispatch event and posts one dispatch task to the thread's loop;
//     a thread blocked in a synchronous send also wakes on the event and dispatches them itself.
//   - replies that did not answer the newest send of their channel, in arrival order, until that
//     send is done and the reply can be tried again (IO thread).
// Every entry keeps its channel's context alive.
#ifndef TESSEL_IPC_WIN_RECEIVED_SYNC_QUEUE_H_
#define TESSEL_IPC_WIN_RECEIVED_SYNC_QUEUE_H_

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>

#include "base/ref_counted.h"
#include "base/win/critical_section.h"
#include "base/win/waitable_event.h"
#include "ipc/ipc_message.h"

namespace base {
class MessageLoop;
}

namespace IPC {

class BlockingChannelContext;

class ReceivedSyncQueue : public base::RefCountedThreadSafe<ReceivedSyncQueue> {
 public:
  // The calling thread's queue, made on first use with the thread's loop as the listener loop.
  // Counts one more channel of the thread; each call is balanced by RemoveChannel.
  [[nodiscard]] static base::RefPtr<ReceivedSyncQueue> AddChannelOnCurrentThread();
  // The calling thread's queue, or null when no channel of the thread uses one.
  [[nodiscard]] static ReceivedSyncQueue* ForCurrentThread() noexcept;

  ReceivedSyncQueue(const ReceivedSyncQueue&) = delete;
  ReceivedSyncQueue& operator=(const ReceivedSyncQueue&) = delete;

  // Listener thread: a channel of the thread goes away. Its entries are dropped; the last channel
  // clears the thread's slot.
  void RemoveChannel(const BlockingChannelContext* context);
  // Any thread: drops every entry of context (its channel is closed).
  void DropEntries(const BlockingChannelContext* context);

  // IO thread: keeps a copy of an unblock message for context's listener and has it dispatched.
  void QueueUnblockMessage(const Message& message, base::RefPtr<BlockingChannelContext> context);
  // Listener thread: hands every queued unblock message to its listener, oldest first, until the
  // list is empty. The lock is not held while a listener runs, so a listener may send (and be
  // handed later entries while it waits).
  void DispatchMessages();
  // Listener thread: a waiter that saw the dispatch event clears it before dispatching, so that a
  // message queued meanwhile signals it again.
  void ResetDispatchEvent() noexcept { dispatch_event_.Reset(); }
  [[nodiscard]] HANDLE dispatch_event() const noexcept { return dispatch_event_.handle(); }

  // IO thread: keeps a copy of a reply that answers one of context's older sends.
  void ParkReply(const Message& reply, base::RefPtr<BlockingChannelContext> context);
  // IO thread: offers context's parked replies, oldest first, to try_match; the first it takes is
  // removed and the walk ends there. Replies for which is_stale returns true are dropped on the
  // way (their send has gone). True when one was taken.
  bool RetryParkedReplies(const BlockingChannelContext* context,
                          const std::function<bool(const Message&)>& try_match,
                          const std::function<bool(const Message&)>& is_stale);
  // For tests: how many replies wait.
  [[nodiscard]] std::size_t parked_reply_count();

 private:
  friend class base::RefCountedThreadSafe<ReceivedSyncQueue>;

  struct Entry {
    std::unique_ptr<Message> message;
    base::RefPtr<BlockingChannelContext> context;
  };

  explicit ReceivedSyncQueue(base::MessageLoop* listener_loop);
  ~ReceivedSyncQueue();

  base::MessageLoop* const listener_loop_;
  base::CriticalSection lock_;
  std::deque<Entry> message_queue_;     // under lock_
  std::deque<Entry> received_replies_;  // under lock_
  base::WaitableEvent dispatch_event_{/*manual_reset=*/true, /*initially_signaled=*/false};
  bool task_pending_ = false;  // under lock_
  int channel_count_ = 0;      // listener thread only
};

}  // namespace IPC

#endif  // TESSEL_IPC_WIN_RECEIVED_SYNC_QUEUE_H_
