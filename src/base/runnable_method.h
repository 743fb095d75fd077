// RunnableMethod: a cancelable task that calls a member function with bound arguments.
//
//   loop->Post(base::NewRunnableMethod(view, &View::OnClose, routing_id));
//
// When the object is reference counted (it has AddRef and Release), the task holds one reference
// from creation until Cancel or its destruction, so the object lives at least as long as the task.
// The arguments are copied into the task and passed to the method as lvalues.
#ifndef TESSEL_BASE_RUNNABLE_METHOD_H_
#define TESSEL_BASE_RUNNABLE_METHOD_H_

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/task.h"
#include "base/tracked_objects.h"

namespace base {

template <class T>
concept ReferenceCounted = requires(T* object) {
  object->AddRef();
  object->Release();
};

template <class T, class Method, class Params>
class RunnableMethod : public CancelableTask, public tracked_objects::Tracked {
 public:
  RunnableMethod(T* object, Method method, Params params)
      : object_(object), method_(method), params_(std::move(params)) {
    if constexpr (ReferenceCounted<T>) {
      if (object_) object_->AddRef();
    }
  }
  ~RunnableMethod() override { ReleaseCallee(); }

  void Run() override {
    if (!object_) return;
    std::apply([this](auto&... args) { (object_->*method_)(args...); }, params_);
  }
  void Cancel() override { ReleaseCallee(); }

 private:
  void ReleaseCallee() noexcept {
    T* object = std::exchange(object_, nullptr);
    if constexpr (ReferenceCounted<T>) {
      if (object) object->Release();
    }
  }

  T* object_;
  Method method_;
  Params params_;
};

template <class T, class Method, class... Args>
[[nodiscard]] std::unique_ptr<CancelableTask> NewRunnableMethod(T* object, Method method,
                                                                Args&&... args) {
  using Params = std::tuple<std::decay_t<Args>...>;
  return std::make_unique<RunnableMethod<T, Method, Params>>(object, method,
                                                             Params(std::forward<Args>(args)...));
}

}  // namespace base

#endif  // TESSEL_BASE_RUNNABLE_METHOD_H_
