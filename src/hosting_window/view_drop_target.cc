#include "hosting_window/view_drop_target.h"

#include "embedding/win/c_web_browser.h"
#include "hosting_window/c_browser_wnd.h"

HRESULT GetViewDropTarget(IDropTarget* control_target, IDropTarget** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only the calling control thread's own window: a drop must not open in another view.
  CBrowserWnd* const window = CWebBrowser::Instance().ThreadWindow();
  if (!window || FAILED(window->WrapDropTarget(control_target, out))) return E_NOTIMPL;
  return S_OK;
}
