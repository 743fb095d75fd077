// A COM object for ownership tests: counts its references and answers IUnknown and IDispatch
// (the IDispatch methods are never called). It is not freed at zero, so a test can read the count.
#ifndef TESSEL_TESTS_BASE_WIN_COUNTING_UNKNOWN_H_
#define TESSEL_TESTS_BASE_WIN_COUNTING_UNKNOWN_H_

#include <oaidl.h>
#include <windows.h>

namespace base::win::test {

class CountingUnknown final : public IDispatch {
 public:
  // References held by others than the test's own object.
  [[nodiscard]] ULONG count() const noexcept { return count_; }
  [[nodiscard]] bool answers_dispatch() const noexcept { return answers_dispatch_; }
  void set_answers_dispatch(bool answers) noexcept { answers_dispatch_ = answers; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || (answers_dispatch_ && iid == IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override { return --count_; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

 private:
  ULONG count_ = 0;
  bool answers_dispatch_ = true;
};

}  // namespace base::win::test

#endif  // TESSEL_TESTS_BASE_WIN_COUNTING_UNKNOWN_H_
