/*
 * Keeps the sinks advised on one connection interface and calls them when the control fires an
 * event. Advise accepts a sink that answers the point's interface, or plain IDispatch on an event
 * dispinterface point, and returns a cookie that Unadvise later removes. Fire reaches sinks only
 * on dispinterface points. After Disconnect, Advise and GetConnectionPointContainer return
 * E_UNEXPECTED.
 */
#include "connection_point.h"

#include <algorithm>

namespace standin {

ConnectionPoint::ConnectionPoint(REFIID iid, IConnectionPointContainer* container)
    : iid_(iid), container_(container) {}

void ConnectionPoint::Fire(DISPID id, DISPPARAMS& params) {
  const std::vector<Sink> sinks = sinks_;
  if (!IsDispatchPoint()) return;
  for (const Sink& sink : sinks) {
    // The interface a dispinterface sink answers is laid out as IDispatch.
    static_cast<void>(static_cast<IDispatch*>(sink.held.Get())
                          ->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                   nullptr, nullptr, nullptr));
  }
}

void ConnectionPoint::Disconnect() noexcept {
  container_ = nullptr;
  sinks_.clear();
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (!out) return E_POINTER;
  *out = container_;
  // After Disconnect, *out has already been set to null when the call fails.
  if (!container_) return E_UNEXPECTED;
  container_->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  if (!container_) return E_UNEXPECTED;
  ComPtr<IUnknown> held;
  if (FAILED(sink->QueryInterface(iid_, held.PutVoid()))) {
    // A sink of an event dispinterface may answer plain IDispatch instead.
    if (!IsDispatchPoint() || FAILED(sink->QueryInterface(IID_IDispatch, held.PutVoid()))) {
      return CONNECT_E_CANNOTCONNECT;
    }
  }
  *cookie = next_cookie_++;
  sinks_.push_back({*cookie, std::move(held)});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  const auto it = std::find_if(sinks_.begin(), sinks_.end(),
                               [cookie](const Sink& s) { return s.cookie == cookie; });
  // An unknown cookie, or one already removed, changes nothing.
  if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
  sinks_.erase(it);
  return S_OK;
}

}  // namespace standin
