// An owning COM interface pointer: a copy adds a reference, a move does not, destruction releases.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_COM_PTR_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_COM_PTR_H_

#include <unknwn.h>
#include <windows.h>

#include <cstddef>
#include <utility>

namespace standin {

template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}  // NOLINT: implicit like a null pointer
  // Shares p: adds a reference.
  explicit ComPtr(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) noexcept : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U>
  ComPtr(const ComPtr<U>& other) noexcept : ComPtr(static_cast<T*>(other.Get())) {}  // NOLINT
  ComPtr& operator=(const ComPtr& other) noexcept {
    ComPtr(other).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).Swap(*this);
    return *this;
  }
  ~ComPtr() { Reset(); }

  // Takes over a reference the caller owns (a fresh object, an out parameter).
  [[nodiscard]] static ComPtr Adopt(T* p) noexcept {
    ComPtr result;
    result.p_ = p;
    return result;
  }

  [[nodiscard]] T* Get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // For out parameters: releases what is held first.
  [[nodiscard]] T** Put() noexcept {
    Reset();
    return &p_;
  }
  [[nodiscard]] void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }
  // Gives the reference to the caller (an out parameter of ours).
  [[nodiscard]] T* Detach() noexcept { return std::exchange(p_, nullptr); }
  void Reset() noexcept {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  // QueryInterface; null when the object does not answer U.
  template <class U>
  [[nodiscard]] ComPtr<U> As() const noexcept {
    ComPtr<U> result;
    if (p_) static_cast<void>(p_->QueryInterface(__uuidof(U), result.PutVoid()));
    return result;
  }
  template <class U>
  [[nodiscard]] HRESULT As(ComPtr<U>& out) const noexcept {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(__uuidof(U), out.PutVoid());
  }
  // Hands a new reference to an out parameter.
  HRESULT CopyTo(T** out) const noexcept {
    if (!out) return E_POINTER;
    *out = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }

 private:
  T* p_ = nullptr;
};

template <class T, class U>
bool operator==(const ComPtr<T>& a, const ComPtr<U>& b) noexcept {
  return a.Get() == b.Get();
}

// Constructs a reference-counted object (which starts with one reference) and owns it.
template <class T, class... Args>
[[nodiscard]] ComPtr<T> MakeCom(Args&&... args) {
  return ComPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

// Whether two interface pointers belong to one object (COM identity).
[[nodiscard]] inline bool SameObject(IUnknown* a, IUnknown* b) noexcept {
  if (!a || !b) return a == b;
  ComPtr<IUnknown> ua;
  ComPtr<IUnknown> ub;
  if (FAILED(a->QueryInterface(IID_IUnknown, ua.PutVoid())) ||
      FAILED(b->QueryInterface(IID_IUnknown, ub.PutVoid()))) {
    return false;
  }
  return ua.Get() == ub.Get();
}

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_COM_PTR_H_
