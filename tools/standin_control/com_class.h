// The reference counting and QueryInterface of the stand-in's COM objects, written once:
// ComClass<Derived, I1, I2, ...> derives from every interface and answers each (and, for
// Stubs<I>, the bases that Stubs<I>::Answers names); IUnknown is the first interface.
// DispatchClass adds an IDispatch whose members Derived lists by name.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_COM_CLASS_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_COM_CLASS_H_

#include <oaidl.h>
#include <windows.h>

#include <wchar.h>
#include <atomic>
#include <span>
#include <type_traits>

namespace standin {

namespace detail {

template <class I>
bool Answers(REFIID iid) noexcept {
  if constexpr (requires { I::Answers(iid); }) {
    return I::Answers(iid);
  } else {
    return iid == __uuidof(I);
  }
}

template <class First, class... Rest>
struct FirstOf {
  using Type = First;
};

}  // namespace detail

template <class Derived, class... Interfaces>
class ComClass : public Interfaces... {
 public:
  ComClass(const ComClass&) = delete;
  ComClass& operator=(const ComClass&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = Find(iid);
    if (!*out) return E_NOINTERFACE;
    static_cast<IUnknown*>(*out)->AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComClass() = default;
  virtual ~ComClass() = default;

  // The IUnknown of this object (its COM identity), without a reference.
  [[nodiscard]] IUnknown* Identity() noexcept {
    return static_cast<typename detail::FirstOf<Interfaces...>::Type*>(this);
  }
  // Further identifiers an object answers (tear-offs, interfaces reached through a member);
  // returns the pointer without a reference.
  virtual void* QueryOther(REFIID /*iid*/) noexcept { return nullptr; }

 private:
  void* Find(REFIID iid) noexcept {
    if (iid == IID_IUnknown) return Identity();
    void* found = nullptr;
    static_cast<void>(((found == nullptr && detail::Answers<Interfaces>(iid)
                            ? (found = static_cast<Interfaces*>(this), true)
                            : false) ||
                       ...));
    if (!found && iid == IID_IDispatch) {
      static_cast<void>(((found == nullptr && std::is_base_of_v<IDispatch, Interfaces>
                              ? (found = DispatchOf<Interfaces>(), true)
                              : false) ||
                         ...));
    }
    return found ? found : QueryOther(iid);
  }

  template <class I>
  void* DispatchOf() noexcept {
    if constexpr (std::is_base_of_v<IDispatch, I>) {
      return static_cast<IDispatch*>(static_cast<I*>(this));
    } else {
      return nullptr;
    }
  }

  std::atomic<ULONG> references_{1};
};

// A member of an object's IDispatch: invoke reads the arguments (in DISPPARAMS order, last
// argument first) and writes the result.
template <class Derived>
struct DispatchMember {
  const wchar_t* name;
  DISPID id;
  HRESULT (*invoke)(Derived& self, WORD flags, DISPPARAMS& params, VARIANT* result);
};

// Derived provides: static std::span<const DispatchMember<Derived>> DispatchMembers();
template <class Derived, class... Interfaces>
class DispatchClass : public ComClass<Derived, Interfaces...> {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    for (const DispatchMember<Derived>& member : Derived::DispatchMembers()) {
      if (names[0] && _wcsicmp(names[0], member.name) == 0) {
        ids[0] = member.id;
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    DISPPARAMS none{};
    for (const DispatchMember<Derived>& member : Derived::DispatchMembers()) {
      if (member.id == id) {
        if (result) VariantInit(result);
        return member.invoke(static_cast<Derived&>(*this), flags, params ? *params : none, result);
      }
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};

// The implementation behind an interface pointer of one of our objects: it answers private_iid
// with its identity, whose interface is First (the first interface Derived lists).
template <class Derived, class First>
[[nodiscard]] Derived* UnwrapAs(IUnknown* object, REFIID private_iid) noexcept {
  if (!object) return nullptr;
  IUnknown* identity = nullptr;
  if (FAILED(object->QueryInterface(private_iid, reinterpret_cast<void**>(&identity))) ||
      !identity) {
    return nullptr;
  }
  identity->Release();  // the caller's pointer keeps the object alive
  return static_cast<Derived*>(static_cast<First*>(identity));
}

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_COM_CLASS_H_
