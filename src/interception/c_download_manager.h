// CDownloadManager: the download-manager service the container site gives the control. When the
// control decides that a navigation is a download, it calls Download; a plain GET download is
// taken from the control (its transfer aborted) and handed to the browser's download manager
// through the hosting window's OnDownloadUrl. Anything else stays with the control. Embedded in
// CBrowserWnd, one per hosting window; no reference counting.
#ifndef TESSEL_INTERCEPTION_C_DOWNLOAD_MANAGER_H_
#define TESSEL_INTERCEPTION_C_DOWNLOAD_MANAGER_H_

#include <downloadmgr.h>
#include <windows.h>

#include "interception/c_vl_bind_status_callback.h"

class CBrowserWnd;

class CDownloadManager : public IDownloadManager {
 public:
  explicit CDownloadManager(CBrowserWnd* owner) noexcept : owner_(owner) {}
  CDownloadManager(const CDownloadManager&) = delete;
  CDownloadManager& operator=(const CDownloadManager&) = delete;
  virtual ~CDownloadManager() = default;

  // IUnknown (AddRef and Release return 1).
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // IDownloadManager: S_OK when the browser has the download, E_NOTIMPL when the control is to
  // run it itself. Only the moniker, the bind context and the bind information are read.
  STDMETHODIMP Download(IMoniker* moniker, IBindCtx* context, DWORD bind_verb, LONG bind_flags,
                        BINDINFO* bind_info, LPCOLESTR headers, LPCOLESTR redirect,
                        UINT code_page) override;

  [[nodiscard]] CVLBindStatusCallback& callback() noexcept { return callback_; }

 private:
  // Registers the callback, binds (urlmon reports the control's binding to it) and puts the
  // bind context's callbacks back as they were.
  void CaptureBinding(IMoniker& moniker, IBindCtx& context);

  CBrowserWnd* owner_;
  CVLBindStatusCallback callback_;
};

#endif  // TESSEL_INTERCEPTION_C_DOWNLOAD_MANAGER_H_
