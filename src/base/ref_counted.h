// Thread-safe intrusive reference counting and its owning pointer.
//
//   class Context : public base::RefCountedThreadSafe<Context> { ... };
//   base::RefPtr<Context> context = base::MakeRefCounted<Context>();
//
// A copy of a RefPtr adds a reference, a move does not; the last Release deletes the object.
#ifndef TESSEL_BASE_REF_COUNTED_H_
#define TESSEL_BASE_REF_COUNTED_H_

#include <atomic>
#include <type_traits>
#include <utility>

namespace base {

template <class T>
class RefCountedThreadSafe {
 public:
  RefCountedThreadSafe(const RefCountedThreadSafe&) = delete;
  RefCountedThreadSafe& operator=(const RefCountedThreadSafe&) = delete;

  void AddRef() const noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const noexcept {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete static_cast<const T*>(this);
  }

 protected:
  RefCountedThreadSafe() = default;
  ~RefCountedThreadSafe() = default;

 private:
  mutable std::atomic<int> count_{0};
};

template <class T>
class RefPtr {
 public:
  RefPtr() noexcept = default;
  RefPtr(T* object) noexcept : object_(object) {  // NOLINT: adopts a new reference like a raw T*
    if (object_) object_->AddRef();
  }
  RefPtr(const RefPtr& other) noexcept : RefPtr(other.object_) {}
  RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> RefPtr(const RefPtr<U>& other)
  noexcept : RefPtr(other.get()) {}  // NOLINT: upcast
  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~RefPtr() {
    if (object_) object_->Release();
  }

  [[nodiscard]] T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

template <class T, class... Args>
[[nodiscard]] RefPtr<T> MakeRefCounted(Args&&... args) {
  return RefPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace base

#endif  // TESSEL_BASE_REF_COUNTED_H_
