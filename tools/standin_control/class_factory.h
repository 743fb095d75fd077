// The class object of the stand-in WebBrowser control.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_CLASS_FACTORY_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_CLASS_FACTORY_H_

#include <unknwn.h>
#include <windows.h>

#include "com_class.h"

namespace standin {

class ClassFactory final : public ComClass<ClassFactory, IClassFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_CLASS_FACTORY_H_
