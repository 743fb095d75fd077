/*
 * Implements the process-wide document host handler and ambient-property dispatch. Invoke answers
 * only the download-control ambient property, computed from kDownloadOptions by
 * DownloadControlFlags. Context-menu and drop-target requests go to the hosting window named in
 * the site's thread-local slot. That needs set_site, which CWebBrowser::Start calls; without a
 * site or window they are declined.
 */
#include "embedding/win/c_web_browser_ex.h"

#include "embedding/win/c_web_browser.h"
#include "hosting_window/c_browser_wnd.h"

CWebBrowserEx& CWebBrowserEx::Instance() noexcept {
  static CWebBrowserEx* const handler = new CWebBrowserEx();
  return *handler;
}

// Bits 0–2 turn downloads on; bits 3 and 4 turn the NO_ flags off. For 0x1F: 0x10|0x20|0x40 =
// 0x70, and bits 3 and 4 are set, so neither 0x80 nor 0x100 is added, giving 0x70. For 0 the
// result is 0x180.
std::int32_t CWebBrowserEx::DownloadControlFlags(std::int32_t options) noexcept {
  std::int32_t flags = 0;
  if (options & 0x01) flags |= 0x10;      // DLCTL_DLIMAGES
  if (options & 0x02) flags |= 0x20;      // DLCTL_VIDEOS
  if (options & 0x04) flags |= 0x40;      // DLCTL_BGSOUNDS
  if (!(options & 0x08)) flags |= 0x80;   // DLCTL_NO_SCRIPTS
  if (!(options & 0x10)) flags |= 0x100;  // DLCTL_NO_JAVA
  return flags;
}

STDMETHODIMP CWebBrowserEx::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Command-target queries are passed to the site, so the handler and the site present one command
  // target.
  if (iid == IID_IUnknown || iid == CWebBrowser::kDocHostUIHandlerIid) {
    *out = static_cast<IDocHostUIHandler*>(this);
  } else if (iid == IID_IDispatch) {
    *out = static_cast<IDispatch*>(this);
  } else if (iid == IID_IOleCommandTarget && site_) {
    // The site is the command target; it answers with its own pointer or none.
    static_cast<void>(site_->QueryInterface(iid, out));
  }
  return *out ? S_OK : E_NOINTERFACE;
}

STDMETHODIMP CWebBrowserEx::ShowContextMenu(DWORD kind, POINT* point, IUnknown* command_target,
                                            IDispatch* element) {
  // Only the calling control thread's own window: a menu never goes to another view.
  CBrowserWnd* const window = site_ ? site_->ThreadWindow() : nullptr;
  // Without a window or a point the request is declined; it never falls back to the active or
  // creating window.
  if (!window || !point) return E_NOTIMPL;
  return window->ShowContextMenu(kind, *point, command_target, element);
}

STDMETHODIMP CWebBrowserEx::GetHostInfo(DOCHOSTUIINFO* info) {
  if (!info) return E_POINTER;
  // The host style sheet and namespace members are left as the control gave them.
  info->cbSize = sizeof(DOCHOSTUIINFO);
  info->dwFlags = kHostFlags;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

STDMETHODIMP CWebBrowserEx::GetDropTarget(IDropTarget* control_target, IDropTarget** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CBrowserWnd* const window = site_ ? site_->ThreadWindow() : nullptr;
  if (!window) return E_NOTIMPL;
  return window->WrapDropTarget(control_target, out);
}

STDMETHODIMP CWebBrowserEx::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
  if (out) *out = nullptr;
  return S_FALSE;
}

STDMETHODIMP CWebBrowserEx::FilterDataObject(IDataObject*, IDataObject** out) {
  if (out) *out = nullptr;
  return S_FALSE;
}

STDMETHODIMP CWebBrowserEx::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result,
                                   EXCEPINFO*, UINT*) {
  if (!result) return E_INVALIDARG;
  // Every other ambient property is reported missing, so the control uses its own value for it.
  if (id != kAmbientDownloadControl) return DISP_E_MEMBERNOTFOUND;
  ::VariantInit(result);
  V_VT(result) = VT_I4;
  V_I4(result) = DownloadControlFlags(kDownloadOptions);
  return S_OK;
}
