// IWebBrowser2 and its IDispatch for one frame: the control's top level and every FRAME or
// IFRAME answer it the same way, through the free functions of browser_automation.h that work
// on the frame. Derived provides Frame& GetFrame().
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_WEB_BROWSER2_IMPL_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_WEB_BROWSER2_IMPL_H_

#include <exdisp.h>
#include <windows.h>

#include "browser_automation.h"
#include "com_stubs.h"

namespace standin {

// Every method forwards to an automation function with the frame that Derived returns. Setters for
// the window chrome (position, status bar, menu bar, full screen, theater mode, address bar,
// resizable) accept and drop the value. Their getters answer through GetFalse, or with 0 for
// ToolBar.
template <class Derived>
class WebBrowser2Impl : public Stubs<IWebBrowser2> {
 public:
  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    // A count of 0 tells callers that no type information is offered, which matches GetTypeInfo's
    // E_NOTIMPL.
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    // The out parameter is cleared so that a caller does not release an uninitialised pointer.
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    // Names are looked up in the shared automation table rather than a type library, so the top
    // level and every frame get the same DISPIDs.
    return automation::GetIDsOfNames(names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    // Dispatch by DISPID goes to the frame's automation. The EXCEPINFO and argument-error outputs
    // are left untouched.
    return automation::Invoke(TheFrame(), id, flags, params, result);
  }

  // IWebBrowser
  HRESULT STDMETHODCALLTYPE GoBack() override { return automation::GoBack(TheFrame()); }
  HRESULT STDMETHODCALLTYPE GoForward() override { return automation::GoForward(TheFrame()); }
  HRESULT STDMETHODCALLTYPE GoHome() override { return automation::GoHome(TheFrame()); }
  // GoSearch performs the same navigation as GoHome.
  HRESULT STDMETHODCALLTYPE GoSearch() override { return automation::GoHome(TheFrame()); }
  HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT* post,
                                     VARIANT* headers) override {
    // The BSTR is wrapped in a VARIANT so that Navigate shares Navigate2's path. v only borrows
    // url, so it is not cleared here.
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = url;
    return automation::Navigate2(TheFrame(), &v, flags, target, post, headers);
  }
  // Refresh passes no level, while Refresh2 passes the caller's level on.
  HRESULT STDMETHODCALLTYPE Refresh() override { return automation::Refresh(TheFrame(), nullptr); }
  HRESULT STDMETHODCALLTYPE Refresh2(VARIANT* level) override {
    return automation::Refresh(TheFrame(), level);
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return automation::Stop(TheFrame()); }
  HRESULT STDMETHODCALLTYPE get_Application(IDispatch** out) override {
    return automation::GetApplication(TheFrame(), out);
  }
  HRESULT STDMETHODCALLTYPE get_Parent(IDispatch** out) override {
    return automation::GetParent(TheFrame(), out);
  }
  HRESULT STDMETHODCALLTYPE get_Container(IDispatch** out) override {
    return automation::GetContainer(TheFrame(), out);
  }
  HRESULT STDMETHODCALLTYPE get_Document(IDispatch** out) override {
    return automation::GetDocument(TheFrame(), out);
  }
  HRESULT STDMETHODCALLTYPE get_TopLevelContainer(VARIANT_BOOL* out) override {
    return automation::GetTopLevelContainer(TheFrame(), out);
  }
  HRESULT STDMETHODCALLTYPE get_Type(BSTR* out) override {
    return automation::GetType(TheFrame(), out);
  }
  HRESULT STDMETHODCALLTYPE get_Left(LONG* out) override {
    // The index picks the coordinate: 0 for Left, 1 for Top, 2 for Width and 3 for Height.
    return automation::GetPosition(TheFrame(), 0, out);
  }
  // Position setters report success but do not move anything.
  HRESULT STDMETHODCALLTYPE put_Left(LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Top(LONG* out) override {
    return automation::GetPosition(TheFrame(), 1, out);
  }
  HRESULT STDMETHODCALLTYPE put_Top(LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Width(LONG* out) override {
    return automation::GetPosition(TheFrame(), 2, out);
  }
  HRESULT STDMETHODCALLTYPE put_Width(LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Height(LONG* out) override {
    return automation::GetPosition(TheFrame(), 3, out);
  }
  HRESULT STDMETHODCALLTYPE put_Height(LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* out) override {
    return automation::GetLocationName(TheFrame(), out);
  }
  HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* out) override {
    return automation::GetLocationUrl(TheFrame(), out);
  }
  HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* out) override {
    return automation::GetBusy(TheFrame(), out);
  }

  // IWebBrowserApp
  HRESULT STDMETHODCALLTYPE Quit() override { return automation::Quit(TheFrame()); }
  // The sizes passed in are returned unchanged.
  HRESULT STDMETHODCALLTYPE ClientToWindow(int*, int*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PutProperty(BSTR name, VARIANT value) override {
    return automation::PutProperty(TheFrame(), name, value);
  }
  HRESULT STDMETHODCALLTYPE GetProperty(BSTR name, VARIANT* value) override {
    return automation::GetProperty(TheFrame(), name, value);
  }
  // Name, FullName and Path do not depend on the frame.
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override { return automation::GetName(out); }
  HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* out) override {
    return automation::GetHwnd(TheFrame(), out);
  }
  HRESULT STDMETHODCALLTYPE get_FullName(BSTR* out) override {
    return automation::GetFullName(out);
  }
  HRESULT STDMETHODCALLTYPE get_Path(BSTR* out) override { return automation::GetPath(out); }
  HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* out) override {
    // Visible, Offline, Silent, RegisterAsBrowser and RegisterAsDropTarget are kept as frame flags
    // through GetFlag and PutFlag, so a value written with put_ is read back.
    return automation::GetFlag(TheFrame(), automation::Flag::kVisible, out);
  }
  HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL value) override {
    return automation::PutFlag(TheFrame(), automation::Flag::kVisible, value);
  }
  // The status bar is answered through GetFalse, and its setter below drops the value.
  HRESULT STDMETHODCALLTYPE get_StatusBar(VARIANT_BOOL* out) override {
    return automation::GetFalse(out);
  }
  HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_StatusText(BSTR* out) override {
    return automation::GetStatusText(TheFrame(), out);
  }
  HRESULT STDMETHODCALLTYPE put_StatusText(BSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_ToolBar(int* out) override {
    // ToolBar is an int rather than a VARIANT_BOOL, so it is filled here directly instead of
    // through GetFalse.
    if (!out) return E_POINTER;
    *out = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ToolBar(int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_MenuBar(VARIANT_BOOL* out) override {
    return automation::GetFalse(out);
  }
  HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_FullScreen(VARIANT_BOOL* out) override {
    return automation::GetFalse(out);
  }
  HRESULT STDMETHODCALLTYPE put_FullScreen(VARIANT_BOOL) override { return S_OK; }

  // IWebBrowser2
  HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* target, VARIANT* post,
                                      VARIANT* headers) override {
    // The caller's VARIANTs go through unchanged, so any url type Navigate2 accepts reaches the
    // frame.
    return automation::Navigate2(TheFrame(), url, flags, target, post, headers);
  }
  HRESULT STDMETHODCALLTYPE QueryStatusWB(OLECMDID command, OLECMDF* status) override {
    return automation::QueryStatusWB(TheFrame(), command, status);
  }
  HRESULT STDMETHODCALLTYPE ExecWB(OLECMDID command, OLECMDEXECOPT option, VARIANT* in,
                                   VARIANT* out) override {
    return automation::ExecWB(TheFrame(), command, option, in, out);
  }
  // Browser bars are not shown; the call only reports success.
  HRESULT STDMETHODCALLTYPE ShowBrowserBar(VARIANT*, VARIANT*, VARIANT*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* out) override {
    return automation::GetReadyState(TheFrame(), out);
  }
  HRESULT STDMETHODCALLTYPE get_Offline(VARIANT_BOOL* out) override {
    return automation::GetFlag(TheFrame(), automation::Flag::kOffline, out);
  }
  HRESULT STDMETHODCALLTYPE put_Offline(VARIANT_BOOL value) override {
    return automation::PutFlag(TheFrame(), automation::Flag::kOffline, value);
  }
  HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL* out) override {
    return automation::GetFlag(TheFrame(), automation::Flag::kSilent, out);
  }
  HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL value) override {
    return automation::PutFlag(TheFrame(), automation::Flag::kSilent, value);
  }
  HRESULT STDMETHODCALLTYPE get_RegisterAsBrowser(VARIANT_BOOL* out) override {
    return automation::GetFlag(TheFrame(), automation::Flag::kRegisterAsBrowser, out);
  }
  HRESULT STDMETHODCALLTYPE put_RegisterAsBrowser(VARIANT_BOOL value) override {
    return automation::PutFlag(TheFrame(), automation::Flag::kRegisterAsBrowser, value);
  }
  HRESULT STDMETHODCALLTYPE get_RegisterAsDropTarget(VARIANT_BOOL* out) override {
    return automation::GetFlag(TheFrame(), automation::Flag::kRegisterAsDropTarget, out);
  }
  HRESULT STDMETHODCALLTYPE put_RegisterAsDropTarget(VARIANT_BOOL value) override {
    return automation::PutFlag(TheFrame(), automation::Flag::kRegisterAsDropTarget, value);
  }
  HRESULT STDMETHODCALLTYPE get_TheaterMode(VARIANT_BOOL* out) override {
    return automation::GetFalse(out);
  }
  HRESULT STDMETHODCALLTYPE put_TheaterMode(VARIANT_BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_AddressBar(VARIANT_BOOL* out) override {
    return automation::GetFalse(out);
  }
  HRESULT STDMETHODCALLTYPE put_AddressBar(VARIANT_BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Resizable(VARIANT_BOOL* out) override {
    return automation::GetFalse(out);
  }
  HRESULT STDMETHODCALLTYPE put_Resizable(VARIANT_BOOL) override { return S_OK; }

 private:
  // The static_cast relies on Derived deriving from WebBrowser2Impl<Derived> and providing
  // GetFrame(). Each call asks again, so every method works on whatever frame Derived returns at
  // that moment.
  standin::Frame& TheFrame() { return static_cast<Derived*>(this)->GetFrame(); }
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_WEB_BROWSER2_IMPL_H_
