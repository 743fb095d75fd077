// CWebBrowserEx: the document host handler of every control in the process and the dispatch
// interface the controls read their ambient properties from. One static object, reached through
// the container site (CWebBrowser). It fixes the host flags and the download options, and passes
// the context-menu and drop-target requests of a control to the hosting window of the calling
// control thread. No mutable state after start-up.
#ifndef TESSEL_EMBEDDING_WIN_C_WEB_BROWSER_EX_H_
#define TESSEL_EMBEDDING_WIN_C_WEB_BROWSER_EX_H_

#include <mshtmhst.h>
#include <oaidl.h>
#include <windows.h>

#include <cstdint>

class CWebBrowser;

class CWebBrowserEx final : public IDocHostUIHandler, public IDispatch {
 public:
  // Download options: bit 0 images, 1 videos, 2 background sounds, 3 scripts, 4 Java.
  static constexpr std::int32_t kDownloadOptions = 0x1F;
  // DISPID_AMBIENT_DLCONTROL.
  static constexpr DISPID kAmbientDownloadControl = -5512;
  // DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE | DOCHOSTUIFLAG_THEME.
  static constexpr DWORD kHostFlags = 0x44000;

  // The process's handler; never destroyed (controls may call it until the process ends).
  [[nodiscard]] static CWebBrowserEx& Instance() noexcept;

  // Start-up: the site whose thread-local slot names each control thread's hosting window.
  void set_site(CWebBrowser* site) noexcept { site_ = site; }

  // The ambient download-control value (DLCTL_* bits) of a set of download options.
  [[nodiscard]] static std::int32_t DownloadControlFlags(std::int32_t options) noexcept;

  // IUnknown (AddRef and Release return 1).
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  // IDocHostUIHandler
  STDMETHODIMP ShowContextMenu(DWORD kind, POINT* point, IUnknown* command_target,
                               IDispatch* element) override;
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
  STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  STDMETHODIMP GetOptionKeyPath(LPOLESTR*, DWORD) override { return S_FALSE; }
  STDMETHODIMP GetDropTarget(IDropTarget* control_target, IDropTarget** out) override;
  STDMETHODIMP GetExternal(IDispatch**) override { return S_FALSE; }
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override;
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override;

  // IDispatch: the ambient download control only.
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOINTERFACE; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOINTERFACE; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOINTERFACE;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                      UINT*) override;

 private:
  CWebBrowserEx() = default;

  CWebBrowser* site_ = nullptr;
};

#endif  // TESSEL_EMBEDDING_WIN_C_WEB_BROWSER_EX_H_
