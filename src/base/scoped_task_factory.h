// Makes tasks bound to an owner that may go away first: tasks made here do nothing once the
// factory is destroyed or RevokeAll is called. Tasks must run on the owner's thread.
//
//   class Channel { base::ScopedTaskFactory factory_; ... };
//   loop->Post(factory_.NewTask([this] { StartReading(); }));
#ifndef TESSEL_BASE_SCOPED_TASK_FACTORY_H_
#define TESSEL_BASE_SCOPED_TASK_FACTORY_H_

#include <memory>
#include <utility>

#include "base/task.h"

namespace base {

class ScopedTaskFactory {
 public:
  ScopedTaskFactory() = default;
  ScopedTaskFactory(const ScopedTaskFactory&) = delete;
  ScopedTaskFactory& operator=(const ScopedTaskFactory&) = delete;

  template <class F>
  [[nodiscard]] std::unique_ptr<Task> NewTask(F&& function) {
    return MakeTask([alive = std::weak_ptr<char>(alive_), f = std::forward<F>(function)]() mutable {
      if (!alive.expired()) f();
    });
  }

  // Tasks made so far will do nothing; later ones run normally.
  void RevokeAll() { alive_ = std::make_shared<char>(); }

 private:
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace base

#endif  // TESSEL_BASE_SCOPED_TASK_FACTORY_H_
