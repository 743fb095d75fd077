/*
 * Implements the two COM objects a download manager meets for a transfer that has already started.
 * The binding answers two HTTP queries from the strings it was built with and records an abort.
 * The moniker gives its address as its display name, and its BindToStorage hands that binding to
 * the status callback registered on the bind context. Each call is logged.
 */
#include "download_transaction.h"

#include <wininet.h>

#include <cstring>

#include "call_log.h"

namespace standin {

HRESULT DownloadBinding::Abort() {
  LogCall(control_id_, "DownloadBindingAbort", LogFields().AddBool("first", !aborted_));
  // Only the first Abort succeeds and sets the flag; any later call returns
  // INET_E_RESULT_DISPATCHED.
  if (aborted_) return INET_E_RESULT_DISPATCHED;
  aborted_ = true;
  return S_OK;
}

HRESULT DownloadBinding::QueryInfo(DWORD option, LPVOID buffer, DWORD* size, DWORD* /*flags*/,
                                   DWORD* /*reserved*/) {
  const std::string* value = nullptr;
  if (option == HTTP_QUERY_REQUEST_METHOD) {
    value = &method_;
  } else if (option == (HTTP_QUERY_FLAG_REQUEST_HEADERS | HTTP_QUERY_REFERER) &&
             !referrer_.empty()) {
    value = &referrer_;
  }
  LogCall(control_id_, "DownloadBindingQueryInfo",
          LogFields().AddHex("option", option).AddBool("answered", value != nullptr));
  if (!value || !size) return S_FALSE;
  // The size counts the terminating NUL. For "GET", needed is 4: with *size 2 the call sets *size
  // to 4 and returns S_FALSE; with *size 10 it copies 4 bytes and sets *size to 3, the length
  // without the NUL.
  const DWORD needed = static_cast<DWORD>(value->size()) + 1;
  if (!buffer || *size < needed) {
    *size = needed;
    return S_FALSE;
  }
  std::memcpy(buffer, value->c_str(), needed);
  *size = needed - 1;
  return S_OK;
}

ULONG DownloadBinding::OtherReferences() noexcept {
  // AddRef returns the new count, which includes the caller's reference and this temporary one, so
  // subtracting 2 leaves the others.
  const ULONG count = AddRef();
  Release();
  return count - 2;
}

HRESULT DownloadMoniker::GetDisplayName(IBindCtx* /*context*/, IMoniker* /*left*/, LPOLESTR* name) {
  if (!name) return E_POINTER;
  // The copy includes the terminator, so an 8-character URL takes 18 bytes; the caller frees the
  // result with CoTaskMemFree.
  const std::size_t bytes = (url_.size() + 1) * sizeof(wchar_t);
  *name = static_cast<LPOLESTR>(::CoTaskMemAlloc(bytes));
  if (!*name) return E_OUTOFMEMORY;
  std::memcpy(*name, url_.c_str(), bytes);
  return S_OK;
}

HRESULT DownloadMoniker::BindToStorage(IBindCtx* context, IMoniker* /*left*/, REFIID /*iid*/,
                                       void** out) {
  if (out) *out = nullptr;
  if (!context) return E_INVALIDARG;
  base::win::ComPtr<IUnknown> holder;
  base::win::ComPtr<IBindStatusCallback> callback;
  // The callback is found only through the "_BSCB_Holder_" object on the bind context;
  // OnStartBinding's result is ignored, and the call returns MK_S_ASYNCHRONOUS whether or not a
  // callback was found.
  if (SUCCEEDED(context->GetObjectParam(const_cast<LPOLESTR>(L"_BSCB_Holder_"), holder.Put())) &&
      holder) {
    callback = holder.As<IBindStatusCallback>();
  }
  LogCall(control_id_, "DownloadBindToStorage", LogFields().AddBool("callback", !!callback));
  if (callback) static_cast<void>(callback->OnStartBinding(0, binding_.Get()));
  return MK_S_ASYNCHRONOUS;
}

}  // namespace standin
