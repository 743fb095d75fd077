#include "class_factory.h"

#include "com_ptr.h"
#include "web_browser_control.h"

namespace standin {

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  const ComPtr<WebBrowserControl> control = WebBrowserControl::Create();
  if (!control) return E_OUTOFMEMORY;
  // The creation reference is released when control leaves scope, so an iid the control does not
  // answer destroys it.
  return control->QueryInterface(iid, out);
}

HRESULT ClassFactory::LockServer(BOOL) { return S_OK; }

}  // namespace standin
