// The browser object of a FRAME or IFRAME: the IWebBrowser2 (with IDispatch) the frame element
// answers and the events name as their frame, owning the frame's navigation. Its identity is
// its own, not the element's and not the control's.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_FRAME_BROWSER_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_FRAME_BROWSER_H_

#include <exdisp.h>
#include <servprov.h>
#include <windows.h>

#include <string>

#include "com_class.h"
#include "com_ptr.h"
#include "frame.h"
#include "web_browser2_impl.h"

namespace standin {

class FrameBrowser final
    : public ComClass<FrameBrowser, WebBrowser2Impl<FrameBrowser>, IServiceProvider> {
 public:
  FrameBrowser(WebBrowserControl* control, Frame* parent, std::wstring name, std::wstring path);

  [[nodiscard]] Frame& GetFrame() noexcept { return frame_; }

  HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** out) override;

 private:
  ~FrameBrowser() override = default;

  Frame frame_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_FRAME_BROWSER_H_
