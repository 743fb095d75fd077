// MessageLoop: a thread's queue of tasks and the pump that waits for them.
//
//   base::MessageLoop loop(base::MessageLoop::Kind::kUi);  // becomes MessageLoop::current()
//   loop.Post([] { ... });                    // from any thread
//   loop.PostAfter([] { ... }, 250);          // 250 ms later, on the wall clock
//   loop.Run();                               // until Quit() is called for this run
//
// Tasks run one at a time on the loop's thread, in posting order (delayed ones by run time, equal
// times in posting order). While a task runs, a nested Run runs no tasks unless the task allowed
// it (AllowNestedTasks); non-nestable tasks never run nested: they wait until the outermost run is
// idle. Destroying the loop deletes the tasks still queued without running any.
#ifndef TESSEL_BASE_WIN_MESSAGE_LOOP_H_
#define TESSEL_BASE_WIN_MESSAGE_LOOP_H_

#include <concepts>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/ref_counted.h"
#include "base/task.h"
#include "base/win/critical_section.h"
#include "base/win/message_pump.h"

namespace base {

class IoPump;
class UiPump;

class MessageLoop : private MessagePump::Delegate {
 public:
  enum class Kind : int { kDefault = 0, kUi = 1, kIo = 2 };

  // Told just before the loop is destroyed, on its thread.
  class DestructionObserver {
   public:
    virtual void WillDestroyCurrentMessageLoop() = 0;

   protected:
    ~DestructionObserver() = default;
  };

  // Becomes the calling thread's current loop. Only the UI and IO kinds have pumps here.
  explicit MessageLoop(Kind kind);
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;
  ~MessageLoop();

  // The calling thread's loop, or null.
  [[nodiscard]] static MessageLoop* current() noexcept;

  // Any thread, while the loop exists.
  void Post(std::unique_ptr<Task> task);
  void PostAfter(std::unique_ptr<Task> task, int delay_ms);
  void PostNonNestable(std::unique_ptr<Task> task);

  template <class F>
  requires std::invocable < std::decay_t<F>
  & > void Post(F&& function) { Post(MakeTask(std::forward<F>(function))); }
  template <class F>
  requires std::invocable < std::decay_t<F>
  & > void PostAfter(F&& function, int delay_ms) {
    PostAfter(MakeTask(std::forward<F>(function)), delay_ms);
  }
  template <class F>
  requires std::invocable < std::decay_t<F>
  & > void PostNonNestable(F&& function) { PostNonNestable(MakeTask(std::forward<F>(function))); }

  // Loop thread only.
  void Run();
  // Ends the innermost run once it has no immediate work left.
  void Quit();
  void AllowNestedTasks(bool allowed) noexcept { nestable_tasks_allowed_ = allowed; }
  [[nodiscard]] bool nested_tasks_allowed() const noexcept { return nestable_tasks_allowed_; }
  // 0 outside Run, 1 in the outermost run.
  [[nodiscard]] int run_depth() const noexcept { return run_state_ ? run_state_->run_depth : 0; }

  void AddDestructionObserver(DestructionObserver* observer);
  void RemoveDestructionObserver(DestructionObserver* observer);

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  // The pump of the loop's kind, or null for the other kind.
  [[nodiscard]] UiPump* ui_pump() const noexcept;
  [[nodiscard]] IoPump* io_pump() const noexcept;

  void set_thread_name(std::string name) { thread_name_ = std::move(name); }
  [[nodiscard]] const std::string& thread_name() const noexcept { return thread_name_; }

 private:
  struct QueuedTask {
    std::unique_ptr<Task> task;
    std::int64_t delayed_run_time = 0;  // wall clock, microseconds; 0: run as soon as possible
    int sequence_num = 0;
    bool nestable = true;
  };
  struct RunState {
    int run_depth;
    bool quit_received;
  };

  // MessagePump::Delegate
  bool RunImmediateWork() override;
  bool RunDueWork(std::int64_t* next_run_time) override;
  bool RunIdleWork() override;

  void PostInternal(QueuedTask queued);
  void ReloadWorkQueue();
  void AddToDelayedWorkQueue(QueuedTask queued);
  bool DeferOrRunTask(QueuedTask queued);
  void RunTask(std::unique_ptr<Task> task);
  bool DeletePendingTasks();
  // Heap order of the delayed queue: true when a runs after b.
  static bool RunsLater(const QueuedTask& a, const QueuedTask& b) noexcept;

  const Kind kind_;
  std::deque<QueuedTask> work_queue_;
  std::vector<QueuedTask> delayed_work_queue_;  // a heap, earliest at the front
  std::deque<QueuedTask> deferred_non_nestable_work_queue_;
  RefPtr<MessagePump> pump_;
  std::vector<DestructionObserver*> destruction_observers_;
  bool nestable_tasks_allowed_ = true;
  std::string thread_name_;
  std::deque<QueuedTask> incoming_queue_;
  CriticalSection incoming_lock_;
  RunState* run_state_ = nullptr;
  int next_sequence_num_ = 0;
};

}  // namespace base

#endif  // TESSEL_BASE_WIN_MESSAGE_LOOP_H_
