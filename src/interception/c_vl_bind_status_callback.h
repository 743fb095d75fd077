// CVLBindStatusCallback: the download manager's own bind-status callback. Registered on the
// control's bind context while a download is decided, it learns from the binding urlmon starts
// (the control's transfer) the request's method and Referer header, and keeps the binding so that
// the transfer can be aborted once the browser has the download. Embedded in CDownloadManager; no
// reference counting (it lives as long as its hosting window).
#ifndef TESSEL_INTERCEPTION_C_VL_BIND_STATUS_CALLBACK_H_
#define TESSEL_INTERCEPTION_C_VL_BIND_STATUS_CALLBACK_H_

#include <urlmon.h>
#include <windows.h>

#include <array>
#include <string>

#include "base/win/com_ptr.h"

class CVLBindStatusCallback : public IBindStatusCallback {
 public:
  // The method and referrer buffers (260 and 2084 bytes, the terminator included).
  static constexpr DWORD kMethodBytes = 260;
  static constexpr DWORD kReferrerBytes = 2084;

  CVLBindStatusCallback() = default;
  CVLBindStatusCallback(const CVLBindStatusCallback&) = delete;
  CVLBindStatusCallback& operator=(const CVLBindStatusCallback&) = delete;
  virtual ~CVLBindStatusCallback() = default;

  // IUnknown (AddRef and Release return 1).
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // IBindStatusCallback: only the start of a binding and the bind information are answered.
  STDMETHODIMP OnStartBinding(DWORD reserved, IBinding* binding) override;
  STDMETHODIMP GetPriority(LONG* priority) override;
  STDMETHODIMP OnLowResource(DWORD reserved) override;
  STDMETHODIMP OnProgress(ULONG progress, ULONG progress_max, ULONG status, LPCWSTR text) override;
  STDMETHODIMP OnStopBinding(HRESULT result, LPCWSTR error) override;
  STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO* info) override;
  STDMETHODIMP OnDataAvailable(DWORD flags, DWORD size, FORMATETC* format,
                               STGMEDIUM* medium) override;
  STDMETHODIMP OnObjectAvailable(REFIID iid, IUnknown* object) override;

  // The method and referrer of the last binding (empty when they were not available).
  [[nodiscard]] std::string method() const { return method_.data(); }
  [[nodiscard]] std::string referrer() const { return referrer_.data(); }
  // The binding of the current decision, taken out (null when none started).
  [[nodiscard]] base::win::ComPtr<IBinding> TakeBinding() noexcept;

 private:
  base::win::ComPtr<IBinding> binding_;
  std::array<char, kMethodBytes> method_{};
  std::array<char, kReferrerBytes> referrer_{};
};

#endif  // TESSEL_INTERCEPTION_C_VL_BIND_STATUS_CALLBACK_H_
