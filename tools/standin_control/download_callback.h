// The control's own bind-status callback on the bind context it hands to the container's
// download manager; it records what urlmon tells it (it only hears anything when the container
// lets the download run with it).
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_DOWNLOAD_CALLBACK_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_DOWNLOAD_CALLBACK_H_

#include <urlmon.h>
#include <windows.h>

#include "call_log.h"
#include "com_class.h"
#include "com_stubs.h"

namespace standin {

class DownloadCallback final : public ComClass<DownloadCallback, Stubs<IBindStatusCallback>> {
 public:
  explicit DownloadCallback(int control_id) : control_id_(control_id) {}

  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override {
    LogNote(control_id_, "ControlDownloadCallback", LogFields().Add("call", "OnStartBinding"));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override {
    if (!flags || !info) return E_INVALIDARG;
    *flags = 0;
    const ULONG size = info->cbSize;
    ZeroMemory(info, size);
    info->cbSize = size;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR) override {
    LogNote(control_id_, "ControlDownloadCallback",
            LogFields().Add("call", "OnStopBinding").AddHex("result", result));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }

 private:
  int control_id_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_DOWNLOAD_CALLBACK_H_
