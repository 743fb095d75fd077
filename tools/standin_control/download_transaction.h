// The control's transfer of a response that turned out to be a download, as the container's
// download manager meets it: a moniker of the address whose BindToStorage hands the transfer's
// binding to the callback registered on the bind context (the transfer is already under way, so
// the binding knows its request), and a binding that answers the request's method and Referer
// header and can be aborted.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_DOWNLOAD_TRANSACTION_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_DOWNLOAD_TRANSACTION_H_

#include <urlmon.h>
#include <windows.h>

#include <string>

#include "base/win/com_ptr.h"
#include "com_class.h"
#include "com_stubs.h"

namespace standin {

class DownloadBinding final
    : public ComClass<DownloadBinding, Stubs<IBinding>, Stubs<IWinInetHttpInfo>> {
 public:
  // method and referrer as the request sent them (8-bit text); an empty referrer: none sent.
  DownloadBinding(int control_id, std::string method, std::string referrer)
      : control_id_(control_id), method_(std::move(method)), referrer_(std::move(referrer)) {}

  // IBinding
  HRESULT STDMETHODCALLTYPE Abort() override;
  // IWinInetHttpInfo: the request method and the Referer request header, as HttpQueryInfoA
  // answers them; S_FALSE for anything else or a buffer too small (*size then tells the need).
  HRESULT STDMETHODCALLTYPE QueryInfo(DWORD option, LPVOID buffer, DWORD* size, DWORD* flags,
                                      DWORD* reserved) override;

  [[nodiscard]] bool aborted() const noexcept { return aborted_; }
  // The references held on the binding, besides the caller's own.
  [[nodiscard]] ULONG OtherReferences() noexcept;

 private:
  int control_id_;
  std::string method_;
  std::string referrer_;
  bool aborted_ = false;
};

class DownloadMoniker final : public ComClass<DownloadMoniker, Stubs<IMoniker>> {
 public:
  DownloadMoniker(int control_id, std::wstring url, base::win::ComPtr<DownloadBinding> binding)
      : control_id_(control_id), url_(std::move(url)), binding_(std::move(binding)) {}

  HRESULT STDMETHODCALLTYPE GetDisplayName(IBindCtx* context, IMoniker* left,
                                           LPOLESTR* name) override;
  // Reports the transfer's binding to the bind context's callback; the data goes on arriving
  // asynchronously (no object now).
  HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx* context, IMoniker* left, REFIID iid,
                                          void** out) override;

 private:
  int control_id_;
  std::wstring url_;
  base::win::ComPtr<DownloadBinding> binding_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_DOWNLOAD_TRANSACTION_H_
