// The control's own drop target, the one it offers its container through GetDropTarget: it
// takes text dropped on an input field of the page and refuses everything else.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_DROP_TARGET_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_DROP_TARGET_H_

#include <oleidl.h>
#include <windows.h>

#include "com_class.h"
#include "com_stubs.h"

namespace standin {

class WebBrowserControl;

class ControlDropTarget final : public ComClass<ControlDropTarget, Stubs<IDropTarget>> {
 public:
  // control: the owner, which outlives the registration (it revokes it before it goes).
  explicit ControlDropTarget(WebBrowserControl& control) : control_(&control) {}
  void Disconnect() noexcept { control_ = nullptr; }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                      DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                 DWORD* effect) override;

 private:
  // Whether an input field of the page is under a screen point.
  [[nodiscard]] bool OverInput(POINTL point) const;

  WebBrowserControl* control_;
  bool has_text_ = false;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_DROP_TARGET_H_
