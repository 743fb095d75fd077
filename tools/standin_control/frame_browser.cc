#include "frame_browser.h"

#include "guids.h"
#include "html_document.h"
#include "web_browser_control.h"

namespace standin {

FrameBrowser::FrameBrowser(WebBrowserControl* control, Frame* parent, std::wstring name,
                           std::wstring path)
    : frame_(control, parent, std::move(name), std::move(path),
             static_cast<IDispatch*>(static_cast<IWebBrowser2*>(this))) {}

HRESULT FrameBrowser::QueryService(REFGUID service, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Services of the top level (the travel log, the top-level browser) come from the control.
  if (WebBrowserControl* control = frame_.control()) {
    return control->QueryService(service, iid, out);
  }
  return E_NOINTERFACE;
}

}  // namespace standin
