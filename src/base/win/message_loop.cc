/*
 * Runs a thread's tasks through a MessagePump. Posting threads append to incoming_queue_ under
 * incoming_lock_, and the pump calls RunImmediateWork, RunDueWork and RunIdleWork on the loop
 * thread. Immediate work swaps the incoming queue into work_queue_. It runs the tasks there and
 * moves the delayed ones into a heap ordered by run time, then sequence number. Non-nestable tasks
 * reached inside a nested Run are parked until the outermost run is idle.
 */
#include "base/win/message_loop.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "base/win/clock.h"
#include "base/win/io_pump.h"
#include "base/win/lazy_tls_slot.h"
#include "base/win/ui_pump.h"

namespace base {
namespace {

constinit LazyTlsSlot g_current_loop;

// Rounds of deleting tasks at destruction: a deleted task may post new ones.
constexpr int kMaxDeletionRounds = 100;

}  // namespace

MessageLoop::MessageLoop(Kind kind) : kind_(kind) {
  g_current_loop.Set(this);
  // Every kind other than kUi, kDefault included, gets an IoPump; io_pump() relies on this by
  // testing only kind_ != kUi.
  if (kind_ == Kind::kUi) {
    pump_ = MakeRefCounted<UiPump>();
  } else {
    // The default kind has no native events to wait for; a completion port serves as its waiter.
    pump_ = MakeRefCounted<IoPump>();
  }
}

MessageLoop::~MessageLoop() {
  // Observers may still post; their tasks are deleted below like every other.
  const std::vector<DestructionObserver*> observers = destruction_observers_;
  for (DestructionObserver* observer : observers) observer->WillDestroyCurrentMessageLoop();
  // Each round deletes what is queued. The loop stops when a round finds nothing, or after 100
  // rounds if deletions keep posting.
  for (int round = 0; round < kMaxDeletionRounds; ++round) {
    if (!DeletePendingTasks()) break;
  }
  g_current_loop.Set(nullptr);
}

MessageLoop* MessageLoop::current() noexcept {
  return static_cast<MessageLoop*>(g_current_loop.Get());
}

UiPump* MessageLoop::ui_pump() const noexcept {
  return kind_ == Kind::kUi ? static_cast<UiPump*>(pump_.get()) : nullptr;
}

IoPump* MessageLoop::io_pump() const noexcept {
  return kind_ != Kind::kUi ? static_cast<IoPump*>(pump_.get()) : nullptr;
}

void MessageLoop::AddDestructionObserver(DestructionObserver* observer) {
  destruction_observers_.push_back(observer);
}

void MessageLoop::RemoveDestructionObserver(DestructionObserver* observer) {
  destruction_observers_.erase(
      std::remove(destruction_observers_.begin(), destruction_observers_.end(), observer),
      destruction_observers_.end());
}

void MessageLoop::Post(std::unique_ptr<Task> task) {
  PostInternal(QueuedTask{std::move(task), 0, 0, true});
}

void MessageLoop::PostAfter(std::unique_ptr<Task> task, int delay_ms) {
  // Milliseconds become microseconds: a delay of 250 gives now + 250000. A zero or negative delay
  // gives 0, which marks an immediate task.
  const std::int64_t run_time =
      delay_ms > 0 ? WallClockNow() + static_cast<std::int64_t>(delay_ms) * 1000 : 0;
  PostInternal(QueuedTask{std::move(task), run_time, 0, true});
}

void MessageLoop::PostNonNestable(std::unique_ptr<Task> task) {
  PostInternal(QueuedTask{std::move(task), 0, 0, false});
}

void MessageLoop::PostInternal(QueuedTask queued) {
  RefPtr<MessagePump> pump;
  {
    std::lock_guard guard(incoming_lock_);
    const bool was_empty = incoming_queue_.empty();
    incoming_queue_.push_back(std::move(queued));
    // Only the post that makes the queue non-empty wakes the pump. ReloadWorkQueue takes the whole
    // queue in one swap, so later tasks are served by that same wake-up.
    if (!was_empty) return;  // the wake-up of the first task is on its way
    pump = pump_;
  }
  // The reference keeps the pump alive should the loop be destroyed meanwhile.
  pump->WakeUp();
}

void MessageLoop::Run() {
  // Each Run gets a RunState one deeper than the enclosing run. Restoring previous afterwards
  // makes Quit reach only the innermost run.
  RunState state{run_state_ ? run_state_->run_depth + 1 : 1, false};
  RunState* const previous = std::exchange(run_state_, &state);
  pump_->Run(this);
  run_state_ = previous;
}

void MessageLoop::Quit() {
  if (run_state_) run_state_->quit_received = true;
}

void MessageLoop::ReloadWorkQueue() {
  if (!work_queue_.empty()) return;
  std::lock_guard guard(incoming_lock_);
  work_queue_.swap(incoming_queue_);
}

bool MessageLoop::RunsLater(const QueuedTask& a, const QueuedTask& b) noexcept {
  // Equal run times fall to the sequence check. For example, after 0x7FFFFFFF comes wrapped
  // 0x80000000, and their unsigned difference is 1, which is above 0, so the wrapped task still
  // runs later.
  if (a.delayed_run_time != b.delayed_run_time) return a.delayed_run_time > b.delayed_run_time;
  // Signed difference of the sequence numbers, so that the order survives their wrap-around.
  return static_cast<int>(static_cast<unsigned>(a.sequence_num) -
                          static_cast<unsigned>(b.sequence_num)) > 0;
}

void MessageLoop::AddToDelayedWorkQueue(QueuedTask queued) {
  queued.sequence_num = next_sequence_num_;
  next_sequence_num_ = static_cast<int>(static_cast<unsigned>(next_sequence_num_) + 1);
  delayed_work_queue_.push_back(std::move(queued));
  std::push_heap(delayed_work_queue_.begin(), delayed_work_queue_.end(), &RunsLater);
}

bool MessageLoop::RunImmediateWork() {
  if (!nestable_tasks_allowed_) return false;
  for (;;) {
    ReloadWorkQueue();
    if (work_queue_.empty()) return false;
    do {
      QueuedTask queued = std::move(work_queue_.front());
      work_queue_.pop_front();
      if (queued.delayed_run_time != 0) {
        const std::int64_t run_time = queued.delayed_run_time;
        const int sequence_num = next_sequence_num_;
        AddToDelayedWorkQueue(std::move(queued));
        const QueuedTask& earliest = delayed_work_queue_.front();
        // The pump is re-armed only when the new task became the heap's front. This is recognised
        // by its freshly assigned sequence number and run time.
        if (earliest.sequence_num == sequence_num && earliest.delayed_run_time == run_time) {
          pump_->WakeUpAt(run_time);
        }
      } else if (DeferOrRunTask(std::move(queued))) {
        return true;
      }
    } while (!work_queue_.empty());
  }
}

bool MessageLoop::RunDueWork(std::int64_t* next_run_time) {
  if (!nestable_tasks_allowed_ || delayed_work_queue_.empty()) {
    *next_run_time = 0;
    return false;
  }
  const std::int64_t earliest = delayed_work_queue_.front().delayed_run_time;
  // Not due yet: the run time is reported so that the pump can sleep until then.
  if (earliest > WallClockNow()) {
    *next_run_time = earliest;
    return false;
  }
  std::pop_heap(delayed_work_queue_.begin(), delayed_work_queue_.end(), &RunsLater);
  QueuedTask queued = std::move(delayed_work_queue_.back());
  delayed_work_queue_.pop_back();
  *next_run_time = delayed_work_queue_.empty() ? 0 : delayed_work_queue_.front().delayed_run_time;
  return DeferOrRunTask(std::move(queued));
}

bool MessageLoop::RunIdleWork() {
  // Deferred non-nestable tasks run one per idle call, and only in the outermost run.
  if (run_state_->run_depth == 1 && !deferred_non_nestable_work_queue_.empty()) {
    std::unique_ptr<Task> task = std::move(deferred_non_nestable_work_queue_.front().task);
    deferred_non_nestable_work_queue_.pop_front();
    RunTask(std::move(task));
    return true;
  }
  // In the outermost run, a quit waits until every deferred task has run.
  if (run_state_->quit_received) pump_->Quit();
  return false;
}

bool MessageLoop::DeferOrRunTask(QueuedTask queued) {
  if (queued.nestable || run_state_->run_depth == 1) {
    RunTask(std::move(queued.task));
    return true;
  }
  // A non-nestable task that came up inside a nested run waits for the outermost run.
  deferred_non_nestable_work_queue_.push_back(std::move(queued));
  return false;
}

void MessageLoop::RunTask(std::unique_ptr<Task> task) {
  // Cleared during the task, so nested pumps skip work unless the task calls AllowNestedTasks. It
  // is set again only after the task is destroyed, because its destructor also runs here.
  nestable_tasks_allowed_ = false;
  task->Run();
  task.reset();
  nestable_tasks_allowed_ = true;
}

bool MessageLoop::DeletePendingTasks() {
  bool found = false;
  // Delayed tasks still in the work queue join the delayed queue, which is emptied below.
  std::deque<QueuedTask> work = std::move(work_queue_);
  work_queue_.clear();
  for (QueuedTask& queued : work) {
    found = true;
    if (queued.delayed_run_time != 0) AddToDelayedWorkQueue(std::move(queued));
  }
  work.clear();  // deletes the immediate ones: their destructors may post again
  std::deque<QueuedTask> deferred = std::move(deferred_non_nestable_work_queue_);
  deferred_non_nestable_work_queue_.clear();
  found |= !deferred.empty();
  deferred.clear();
  std::vector<QueuedTask> delayed = std::move(delayed_work_queue_);
  delayed_work_queue_.clear();
  found |= !delayed.empty();
  delayed.clear();
  // Pulls in tasks posted from other threads or from the destructors above, so the next round
  // deletes them.
  ReloadWorkQueue();
  return found || !work_queue_.empty();
}

}  // namespace base
