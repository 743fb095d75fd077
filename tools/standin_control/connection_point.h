// A connection point of the control: sinks advise on it, the control fires events through it.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_CONNECTION_POINT_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_CONNECTION_POINT_H_

#include <ocidl.h>
#include <windows.h>

#include <vector>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"

namespace standin {

class ConnectionPoint final : public ComClass<ConnectionPoint, Stubs<IConnectionPoint>> {
 public:
  // container: the object that owns this point, not counted; Disconnect before it goes.
  ConnectionPoint(REFIID iid, IConnectionPointContainer* container);

  // Calls every advised sink's IDispatch::Invoke (a copy of the list: sinks may unadvise while
  // being called); a point of a plain interface fires nothing this way.
  void Fire(DISPID id, DISPPARAMS& params);
  [[nodiscard]] bool HasSinks() const noexcept { return !sinks_.empty(); }
  [[nodiscard]] REFIID iid() const noexcept { return iid_; }
  void Disconnect() noexcept;

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;

 private:
  // IPropertyNotifySink is the control's one point that is not an event dispinterface.
  [[nodiscard]] bool IsDispatchPoint() const noexcept {
    return !IsEqualIID(iid_, IID_IPropertyNotifySink);
  }

  struct Sink {
    DWORD cookie;
    ComPtr<IUnknown> held;  // the point's interface (or IDispatch for a dispinterface)
  };
  IID iid_;
  IConnectionPointContainer* container_;
  std::vector<Sink> sinks_;
  DWORD next_cookie_ = 1;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_CONNECTION_POINT_H_
