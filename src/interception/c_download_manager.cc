#include "interception/c_download_manager.h"

#include <optional>
#include <string>

#include "base/win/com_ptr.h"
#include "base/win/scoped_co_task_memory.h"
#include "base/win/text_conversion.h"
#include "hosting_window/c_browser_wnd.h"

namespace {

// The object parameter under which urlmon keeps a bind context's callback.
constexpr wchar_t kCallbackHolder[] = L"_BSCB_Holder_";

// A request method of GET in any case ("get" too); an unknown (empty) method counts as GET, so that
// a download whose request details are unavailable still goes to the browser.
bool IsGetOrUnknown(const std::string& method) noexcept {
  if (method.empty()) return true;
  if (method.size() != 3) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return upper(method[0]) == 'G' && upper(method[1]) == 'E' && upper(method[2]) == 'T';
}

}  // namespace

STDMETHODIMP CDownloadManager::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == __uuidof(IDownloadManager)) {
    *out = static_cast<IDownloadManager*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

void CDownloadManager::CaptureBinding(IMoniker& moniker, IBindCtx& context) {
  IBindStatusCallback* const ours = &callback_;
  base::win::ComPtr<IBindStatusCallback> previous;
  HRESULT hr = ::RegisterBindStatusCallback(&context, ours, previous.Put(), 0);
  if (FAILED(hr) && previous) {
    static_cast<void>(context.RevokeObjectParam(const_cast<LPOLESTR>(kCallbackHolder)));
    hr = ::RegisterBindStatusCallback(&context, ours, nullptr, 0);
  }
  if (FAILED(hr)) return;
  base::win::ComPtr<IStream> stream;
  static_cast<void>(moniker.BindToStorage(&context, nullptr, IID_IStream, stream.PutVoid()));
  stream.Reset();
  static_cast<void>(::RevokeBindStatusCallback(&context, ours));
  static_cast<void>(context.RevokeObjectParam(const_cast<LPOLESTR>(kCallbackHolder)));
  if (previous)
    static_cast<void>(::RegisterBindStatusCallback(&context, previous.Get(), nullptr, 0));
}

STDMETHODIMP CDownloadManager::Download(IMoniker* moniker, IBindCtx* context, DWORD /*bind_verb*/,
                                        LONG /*bind_flags*/, BINDINFO* bind_info,
                                        LPCOLESTR /*headers*/, LPCOLESTR /*redirect*/,
                                        UINT /*code_page*/) {
  if (!context || (bind_info && bind_info->dwBindVerb != BINDVERB_GET)) return E_NOTIMPL;
  if (!moniker) return E_NOTIMPL;
  LPOLESTR raw_name = nullptr;
  const HRESULT named = moniker->GetDisplayName(context, nullptr, &raw_name);
  const base::win::ScopedCoTaskMemory<LPOLESTR> name(raw_name);
  if (FAILED(named) || !name.Get() || !*name.Get()) return E_NOTIMPL;
  CaptureBinding(*moniker, *context);

  HRESULT result = E_NOTIMPL;
  if (IsGetOrUnknown(callback_.method())) {
    // The address goes to the browser as the control gave it (no detour through the ANSI code
    // page, which would lose what it cannot spell); the referrer came as 8-bit text.
    const std::optional<std::wstring> referrer =
        base::win::CodePageToWide(CP_ACP, callback_.referrer(), base::win::BadText::kFail);
    if (owner_) owner_->OnDownloadUrl(name.Get(), referrer.value_or(std::wstring()));
    result = S_OK;
  }
  if (base::win::ComPtr<IBinding> binding = callback_.TakeBinding()) {
    if (result == S_OK) static_cast<void>(binding->Abort());
  }
  return result;
}
