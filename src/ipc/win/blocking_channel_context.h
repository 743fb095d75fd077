// IPC::BlockingChannelContext: the state a blocking channel shares between the thread that owns
// it (the listener thread), its IO thread and every thread that sends through it. Reference
// counted: the front, the tasks posted to either thread, the entries of the received queue and,
// while its pipe is open, the channel itself hold it.
//
// Which thread does what:
//   listener thread  builds it (and the pipe), receives the listener calls, and detaches it;
//   IO thread        runs the IPC::Channel, the filters, reply matching and cancellation;
//   any thread       pushes and removes pending synchronous sends and posts to the IO thread.
//
// Incoming messages, on the IO thread, in this order: the filters; a reply to the newest pending
// send (its values are read and its sender woken); an unblock message (to the received queue);
// any other reply (parked, if it answers an older pending send, else dropped); everything else is
// copied and posted to the listener thread.
#ifndef TESSEL_IPC_WIN_BLOCKING_CHANNEL_CONTEXT_H_
#define TESSEL_IPC_WIN_BLOCKING_CHANNEL_CONTEXT_H_

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/ref_counted.h"
#include "base/task.h"
#include "base/win/critical_section.h"
#include "base/win/event_watcher.h"
#include "ipc/ipc_message.h"
#include "ipc/win/ipc_channel_win.h"
#include "ipc/win/message_filter.h"
#include "ipc/win/pending_sync_send.h"
#include "ipc/win/received_sync_queue.h"

namespace base {
class MessageLoop;
}

namespace IPC {

class BlockingChannelContext : public base::RefCountedThreadSafe<BlockingChannelContext>,
                               public Channel::Listener,
                               private base::EventWatcher::Delegate {
 public:
  // Listener thread. shutdown_event may be null (nothing then cancels sends but the channel).
  BlockingChannelContext(Channel::Listener* listener, base::MessageLoop* listener_loop,
                         base::MessageLoop* io_loop, HANDLE shutdown_event,
                         base::RefPtr<ReceivedSyncQueue> received_queue);
  BlockingChannelContext(const BlockingChannelContext&) = delete;
  BlockingChannelContext& operator=(const BlockingChannelContext&) = delete;

  // --- Listener thread ---
  // Opens the pipe (on this thread, as the channel is built here).
  void CreateChannel(std::string_view channel_id, Channel::Mode mode);
  // The front goes away: no listener call and no task for the listener thread from now on.
  void ClearListener();
  // Runs a message through the listener (ChannelConnected first, once).
  void DispatchToListener(const Message& message);

  // --- Any thread ---
  // Posts a task to the IO thread; false (the task deleted unrun) once detached.
  bool PostToIo(std::unique_ptr<base::Task> task);
  // From now on nothing is posted to the IO thread.
  void DetachIoLoop();
  // The pending-stack operations of a synchronous send. Push returns the entry, owned by the stack
  // until Remove takes it off; Remove finds the entry wherever it is in the stack, since a newer
  // send may have been pushed on top of it meanwhile.
  [[nodiscard]] PendingSyncSend* PushPendingSend(std::unique_ptr<PendingSyncSend> pending);
  [[nodiscard]] std::unique_ptr<PendingSyncSend> RemovePendingSend(PendingSyncSend* pending);
  [[nodiscard]] HANDLE shutdown_event() const noexcept { return shutdown_event_; }
  [[nodiscard]] ReceivedSyncQueue* received_queue() const noexcept { return received_queue_.get(); }

  // --- IO thread ---
  void OnChannelOpened();
  void OnSendMessage(std::unique_ptr<Message> message);
  void OnAddFilter(base::RefPtr<MessageFilter> filter);
  void OnRemoveFilter(MessageFilter* filter);
  // The front went away while attached: close the pipe and release everything.
  void OnCloseChannel();
  // A send left the stack: the oldest parked reply that answers the send now on top is matched.
  void OnRetryParkedReplies();

  // Channel::Listener, on the IO thread.
  void ReceiveMessage(const Message& message) override;
  void ChannelConnected(std::int32_t peer_pid) override;
  void ChannelError() override;

 private:
  friend class base::RefCountedThreadSafe<BlockingChannelContext>;
  ~BlockingChannelContext() override;

  // base::EventWatcher::Delegate: the shutdown event, seen on the IO thread.
  void EventSignalled(HANDLE event) override;

  // Under pending_lock_: matches a reply to the top of the stack; true when it was consumed.
  bool MatchTopLocked(const Message& reply);
  // Under pending_lock_: whether a reply answers a pending send that has no reply yet.
  bool AnswersPendingSendLocked(const Message& reply) const;
  // Releases every blocked sender; their results stay as they are.
  void CancelPendingSends();
  void PostToListener(std::unique_ptr<base::Task> task);
  void DispatchConnected(std::int32_t peer_pid);
  void DispatchError();

  Channel::Listener* listener_;        // listener thread only; cleared by ClearListener
  bool connected_dispatched_ = false;  // listener thread only
  base::CriticalSection loops_lock_;
  base::MessageLoop* listener_loop_;                  // under loops_lock_; cleared by ClearListener
  base::MessageLoop* io_loop_;                        // under loops_lock_; cleared by DetachIoLoop
  std::vector<base::RefPtr<MessageFilter>> filters_;  // IO thread only
  std::unique_ptr<Channel> channel_;  // built on the listener thread, then IO thread only
  bool channel_opened_ = false;       // IO thread only
  bool channel_connected_ = false;    // IO thread only: the peer's hello has come
  std::atomic<std::int32_t> peer_pid_ = -1;
  base::CriticalSection pending_lock_;
  std::vector<std::unique_ptr<PendingSyncSend>> pending_sends_;  // under pending_lock_; top last
  const base::RefPtr<ReceivedSyncQueue> received_queue_;
  const HANDLE shutdown_event_;
  base::EventWatcher shutdown_watcher_;  // IO thread only
};

}  // namespace IPC

#endif  // TESSEL_IPC_WIN_BLOCKING_CHANNEL_CONTEXT_H_
