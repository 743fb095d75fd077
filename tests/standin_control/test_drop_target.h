// The drop target the tests' container gives the control for its server window: it asks the
// control's own target first and takes what that refuses, as a host's wrapper does. Every call
// is recorded as "<method> control|host <effect>".
#ifndef TESSEL_TESTS_STANDIN_CONTROL_TEST_DROP_TARGET_H_
#define TESSEL_TESTS_STANDIN_CONTROL_TEST_DROP_TARGET_H_

#include <oleidl.h>
#include <windows.h>

#include <string>
#include <vector>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"

namespace standin::test {

// control_accepts_ comes from the control's last DragEnter or DragOver answer and decides both how
// calls are recorded and where Drop goes; it starts false, so a Drop with no earlier drag goes to
// the host.
class TestDropTarget final : public ComClass<TestDropTarget, Stubs<IDropTarget>> {
 public:
  TestDropTarget(IDropTarget* control_target, std::vector<std::string>& calls)
      : control_(control_target), calls_(calls) {}

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                      DWORD* effect) override {
    // The control answers on a copy; if it says DROPEFFECT_NONE the wrapper takes the drag itself
    // with DROPEFFECT_COPY, recorded as "DragEnter host 1". effect must not be null.
    DWORD offered = *effect;
    control_->DragEnter(data, keys, point, &offered);
    control_accepts_ = offered != DROPEFFECT_NONE;
    *effect = control_accepts_ ? offered : DROPEFFECT_COPY;
    Record("DragEnter", *effect);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override {
    DWORD offered = *effect;
    control_->DragOver(keys, point, &offered);
    control_accepts_ = offered != DROPEFFECT_NONE;
    *effect = control_accepts_ ? offered : DROPEFFECT_COPY;
    Record("DragOver", *effect);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    Record("DragLeave", 0);
    return control_->DragLeave();
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                 DWORD* effect) override {
    // When the control refused, it gets DragLeave so its drag ends, and the host takes the drop
    // with effect left as passed in, returning S_OK.
    if (control_accepts_) {
      const HRESULT hr = control_->Drop(data, keys, point, effect);
      Record("Drop", *effect);
      return hr;
    }
    control_->DragLeave();
    Record("Drop", *effect);
    return S_OK;
  }

 private:
  void Record(const char* method, DWORD effect) {
    calls_.push_back(std::string(method) + (control_accepts_ ? " control " : " host ") +
                     std::to_string(effect));
  }

  ComPtr<IDropTarget> control_;
  // Refers to a vector owned elsewhere (the container's drop_calls), which must outlive this
  // target.
  std::vector<std::string>& calls_;
  bool control_accepts_ = false;
};

}  // namespace standin::test

#endif  // TESSEL_TESTS_STANDIN_CONTROL_TEST_DROP_TARGET_H_
