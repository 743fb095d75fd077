// Units of work that a MessageLoop runs. A posted task belongs to the loop: it is deleted after it
// ran, or unrun when the loop is destroyed first.
//
//   loop->Post(base::MakeTask([this] { Flush(); }));
//   loop->Post([this] { Flush(); });  // the same, through MessageLoop's callable overloads
#ifndef TESSEL_BASE_TASK_H_
#define TESSEL_BASE_TASK_H_

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace base {

class Task {
 public:
  Task() = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  virtual ~Task() = default;
  virtual void Run() = 0;
};

// A task whose work can be called off before it runs; Run after Cancel does nothing.
class CancelableTask : public Task {
 public:
  virtual void Cancel() = 0;
};

// A task that runs a callable once. The callable may own move-only state (a message, a buffer);
// it is destroyed with the task.
template <class F>
class FunctionTask final : public Task {
 public:
  explicit FunctionTask(F function) : function_(std::move(function)) {}
  void Run() override { function_(); }

 private:
  F function_;
};

template <class F>
requires std::invocable < std::decay_t<F>
& > [[nodiscard]] std::unique_ptr<Task> MakeTask(F&& function) {
  return std::make_unique<FunctionTask<std::decay_t<F>>>(std::forward<F>(function));
}

}  // namespace base

#endif  // TESSEL_BASE_TASK_H_
