#include "interception/c_vl_bind_status_callback.h"

#include <wininet.h>

STDMETHODIMP CVLBindStatusCallback::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) {
    *out = static_cast<IBindStatusCallback*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP CVLBindStatusCallback::OnStartBinding(DWORD /*reserved*/, IBinding* binding) {
  if (!binding) return S_OK;
  method_.fill(0);
  referrer_.fill(0);
  binding_ = base::win::ComPtr<IBinding>(binding);
  const auto info = binding_.As<IWinInetHttpInfo>();
  if (!info) return S_OK;
  // The sizes leave room for the terminator, which a query that fills the buffer would not
  // write; a failed query leaves its field zeroed.
  DWORD size = kMethodBytes - 1;
  if (info->QueryInfo(HTTP_QUERY_REQUEST_METHOD, method_.data(), &size, nullptr, nullptr) != S_OK) {
    method_.fill(0);
  }
  size = kReferrerBytes - 1;
  if (info->QueryInfo(HTTP_QUERY_FLAG_REQUEST_HEADERS | HTTP_QUERY_REFERER, referrer_.data(), &size,
                      nullptr, nullptr) != S_OK) {
    referrer_.fill(0);
  }
  method_.back() = 0;
  referrer_.back() = 0;
  return S_OK;
}

STDMETHODIMP CVLBindStatusCallback::GetBindInfo(DWORD* /*flags*/, BINDINFO* /*info*/) {
  return S_OK;
}

STDMETHODIMP CVLBindStatusCallback::GetPriority(LONG* /*priority*/) { return E_NOTIMPL; }
STDMETHODIMP CVLBindStatusCallback::OnLowResource(DWORD /*reserved*/) { return E_NOTIMPL; }
STDMETHODIMP CVLBindStatusCallback::OnProgress(ULONG /*progress*/, ULONG /*progress_max*/,
                                               ULONG /*status*/, LPCWSTR /*text*/) {
  return E_NOTIMPL;
}
STDMETHODIMP CVLBindStatusCallback::OnStopBinding(HRESULT /*result*/, LPCWSTR /*error*/) {
  return E_NOTIMPL;
}
STDMETHODIMP CVLBindStatusCallback::OnDataAvailable(DWORD /*flags*/, DWORD /*size*/,
                                                    FORMATETC* /*format*/, STGMEDIUM* /*medium*/) {
  return E_NOTIMPL;
}
STDMETHODIMP CVLBindStatusCallback::OnObjectAvailable(REFIID /*iid*/, IUnknown* /*object*/) {
  return E_NOTIMPL;
}

base::win::ComPtr<IBinding> CVLBindStatusCallback::TakeBinding() noexcept {
  return std::move(binding_);
}
