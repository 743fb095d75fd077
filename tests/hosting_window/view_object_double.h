// A document's IViewObject for the page-picture tests and benchmark: a fixed object (no
// reference counting) whose only working method is Draw, which Paint provides.
#ifndef TESSEL_TESTS_HOSTING_WINDOW_VIEW_OBJECT_DOUBLE_H_
#define TESSEL_TESTS_HOSTING_WINDOW_VIEW_OBJECT_DOUBLE_H_

#include <ole2.h>
#include <windows.h>

class ViewObjectDouble : public IViewObject {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IViewObject) {
      *out = static_cast<IViewObject*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds,
                                 LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                 ULONG_PTR) override {
    return Paint(dc, RECT{bounds->left, bounds->top, bounds->right, bounds->bottom});
  }
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                        LOGPALETTE**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }

 protected:
  ViewObjectDouble() = default;
  ~ViewObjectDouble() = default;
  // Draws the page into dc within page (the bounds Draw was given).
  virtual HRESULT Paint(HDC dc, const RECT& page) = 0;
};

#endif  // TESSEL_TESTS_HOSTING_WINDOW_VIEW_OBJECT_DOUBLE_H_
