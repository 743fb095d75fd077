/*
 * Fetches a LoadRequest through a urlmon URL moniker on a detached thread and hands the filled
 * LoadResult to a window as a posted message. StartLoad moves the result into RunLoad, which binds
 * to a stream with a LoadCallback registered on the bind context. The callback supplies verb, body
 * and headers from the request and writes redirects, status and headers back into that same
 * LoadResult. After COM is torn down, RunLoad posts the result, and the receiver takes ownership
 * back with TakeLoadResult. IsDownloadResponse decides from the headers alone whether the body is
 * skipped.
 */
#include "page_loader.h"

#include <urlmon.h>

#include <thread>
#include <utility>

#include "base/win/com_ptr.h"
#include "base/win/scoped_com_initializer.h"
#include "com_class.h"
#include "com_stubs.h"
#include "text.h"

namespace standin {

using base::win::ComPtr;
using base::win::MakeCom;
namespace {

// Strips spaces and tabs from the front, and also a carriage return from the back, which is what
// remains of a \r\n line after splitting on the newline.
std::wstring Trim(std::wstring_view text) {
  while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\r')) {
    text.remove_suffix(1);
  }
  return std::wstring(text);
}

// The value of one header in a block of "Name: value\r\n" lines, or empty.
std::wstring HeaderValue(std::wstring_view headers, std::wstring_view name) {
  // Scans line by line and returns the value from the first line whose name before the colon
  // matches; lines without a colon are skipped. E.g. Content-Type: text/html\r\n gives text/html.
  size_t start = 0;
  while (start < headers.size()) {
    size_t end = headers.find(L'\n', start);
    if (end == std::wstring_view::npos) end = headers.size();
    const std::wstring_view line = headers.substr(start, end - start);
    const size_t colon = line.find(L':');
    if (colon != std::wstring_view::npos && EqualsNoCase(Trim(line.substr(0, colon)), name)) {
      return Trim(line.substr(colon + 1));
    }
    start = end + 1;
  }
  return {};
}

// The bind-status callback of one fetch: supplies the verb, body and headers, and reads the
// response's status and headers.
class LoadCallback final : public ComClass<LoadCallback, Stubs<IBindStatusCallback>,
                                           Stubs<IHttpNegotiate>, IServiceProvider> {
 public:
  explicit LoadCallback(LoadResult& result) : result_(result) {}

  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override {
    if (!flags || !info) return E_INVALIDARG;
    *flags = 0;
    if (result_.request.no_cache) *flags |= BINDF_GETNEWESTVERSION | BINDF_PRAGMA_NO_CACHE;
    // The caller passes a BINDINFO of its own size, so the struct is cleared only up to cbSize and
    // the size is restored; fields not set here stay zero.
    const ULONG size = info->cbSize;
    ZeroMemory(info, size);
    info->cbSize = size;
    info->dwBindVerb = BINDVERB_GET;
    if (result_.request.post_data) {
      *flags |= BINDF_FORMS_SUBMIT;
      const std::string& data = *result_.request.post_data;
      // At least one byte is allocated so that an empty body still gets a block; cbstgmedData
      // still reports 0.
      HGLOBAL memory = ::GlobalAlloc(GMEM_FIXED, data.size() ? data.size() : 1);
      if (!memory) return E_OUTOFMEMORY;
      std::copy(data.begin(), data.end(), static_cast<char*>(memory));
      info->dwBindVerb = BINDVERB_POST;
      info->stgmedData.tymed = TYMED_HGLOBAL;
      info->stgmedData.hGlobal = memory;
      info->stgmedData.pUnkForRelease = nullptr;  // urlmon frees it with ReleaseStgMedium
      info->cbstgmedData = static_cast<DWORD>(data.size());
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG code, LPCWSTR text) override {
    // final_url starts as the requested address in RunLoad and each redirect overwrites it, so the
    // last hop wins.
    if (code == BINDSTATUS_REDIRECTING && text) result_.final_url = text;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

  HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD,
                                                 LPWSTR* additional) override {
    if (!additional) return E_INVALIDARG;
    *additional = nullptr;
    // The extra headers come first and Referer is appended as one more Name: value\r\n line; with
    // neither, *additional stays null.
    std::wstring headers = result_.request.headers;
    if (!result_.request.referrer.empty()) {
      headers += L"Referer: " + result_.request.referrer + L"\r\n";
    }
    if (headers.empty()) return S_OK;
    // The copy includes the terminator, and the block comes from CoTaskMemAlloc because urlmon
    // frees what is returned through this out parameter.
    const size_t bytes = (headers.size() + 1) * sizeof(wchar_t);
    *additional = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
    if (!*additional) return E_OUTOFMEMORY;
    std::copy(headers.c_str(), headers.c_str() + headers.size() + 1, *additional);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnResponse(DWORD status, LPCWSTR headers, LPCWSTR,
                                       LPWSTR* additional) override {
    if (additional) *additional = nullptr;
    result_.status = status;
    result_.raw_headers = headers ? headers : L"";
    result_.content_type = HeaderValue(result_.raw_headers, L"Content-Type");
    result_.disposition = HeaderValue(result_.raw_headers, L"Content-Disposition");
    // Only fetches that are not subresources and have a status below 300 can become downloads;
    // images, redirects and error responses are not turned into downloads.
    if (!result_.request.subresource && status < 300 &&
        IsDownloadResponse(result_.content_type, result_.disposition)) {
      // The control decides on a download at the headers and leaves the body to the download.
      result_.is_download = true;
      return E_ABORT;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Requests for either callback interface are answered by this object itself through
    // QueryInterface.
    if (service == IID_IHttpNegotiate || service == IID_IBindStatusCallback) {
      return QueryInterface(iid, out);
    }
    return E_NOINTERFACE;
  }

 private:
  LoadResult& result_;
};

void RunLoad(std::unique_ptr<LoadResult> result, HWND window) {
  {
    const base::win::ScopedComInitializer com(COINIT_MULTITHREADED);
    result->final_url = result->request.url;
    ComPtr<IMoniker> moniker;
    ComPtr<IBindCtx> context;
    // The callback holds a reference to *result, which stays at the same address while this
    // thread's unique_ptr owns it.
    ComPtr<LoadCallback> callback = MakeCom<LoadCallback>(*result);
    HRESULT hr =
        ::CreateURLMonikerEx(nullptr, result->request.url.c_str(), moniker.Put(), URL_MK_UNIFORM);
    if (SUCCEEDED(hr)) hr = ::CreateBindCtx(0, context.Put());
    if (SUCCEEDED(hr)) {
      hr = ::RegisterBindStatusCallback(
          context.Get(), static_cast<IBindStatusCallback*>(callback.Get()), nullptr, 0);
    }
    ComPtr<IStream> stream;
    if (SUCCEEDED(hr)) {
      hr = moniker->BindToStorage(context.Get(), nullptr, IID_IStream, stream.PutVoid());
      static_cast<void>(::RevokeBindStatusCallback(
          context.Get(), static_cast<IBindStatusCallback*>(callback.Get())));
    }
    // bind_result keeps the code of the first failing step, since each later step is skipped once
    // hr has failed.
    result->bind_result = hr;
    if (stream) {
      char buffer[16384];
      ULONG read = 0;
      // Reading stops on a failed read, on a zero-byte read at the end, or after the cap, keeping
      // whatever was appended so far.
      while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) {
        result->body.append(buffer, read);
        if (result->body.size() > 64 * 1024 * 1024) break;  // a test page is never this big
      }
    }
  }
  PostLoadResult(std::move(result), window);
}

}  // namespace

std::wstring LoadResult::Charset() const {
  // content_type is searched in a lower-cased copy of the same length, so the offsets found index
  // the original. E.g. text/html; Charset="UTF-8" skips the quote after charset= and stops at the
  // closing one, giving UTF-8.
  const std::wstring lower = [this] {
    std::wstring l = content_type;
    for (wchar_t& c : l) c = static_cast<wchar_t>(::towlower(c));
    return l;
  }();
  const size_t at = lower.find(L"charset=");
  if (at == std::wstring::npos) return {};
  size_t start = at + 8;
  while (start < content_type.size() &&
         (content_type[start] == L'"' || content_type[start] == L'\'')) {
    ++start;
  }
  size_t end = start;
  while (end < content_type.size() && content_type[end] != L';' && content_type[end] != L'"' &&
         content_type[end] != L'\'' && content_type[end] != L' ') {
    ++end;
  }
  return content_type.substr(start, end - start);
}

bool IsDownloadResponse(std::wstring_view content_type, std::wstring_view disposition) noexcept {
  // An attachment disposition wins over any type. Otherwise only a non-empty type that starts with
  // none of the listed prefixes is a download, e.g. application/pdf but not image/png.
  if (StartsWithNoCase(Trim(disposition), L"attachment")) return true;
  if (content_type.empty()) return false;  // sniffed as a page
  for (std::wstring_view shown : {L"text/html", L"text/plain", L"application/xhtml+xml",
                                  L"text/xml", L"image/", L"message/rfc822"}) {
    if (StartsWithNoCase(content_type, shown)) return false;
  }
  return true;
}

bool StartLoad(LoadRequest request, HWND window) {
  auto result = std::make_unique<LoadResult>();
  result->request = std::move(request);
  try {
    // The thread owns the result from here and is detached; the result reaches the caller only
    // through the posted message.
    std::thread(RunLoad, std::move(result), window).detach();
  } catch (...) {
    return false;
  }
  return true;
}

bool PostLoadResult(std::unique_ptr<LoadResult> result, HWND window) noexcept {
  // Ownership passes only once the message is queued; if posting fails, result still owns the
  // object and frees it on return.
  if (!::PostMessageW(window, kLoadFinishedMessage, 0, reinterpret_cast<LPARAM>(result.get()))) {
    return false;
  }
  result.release();  // the window's owner takes it with TakeLoadResult
  return true;
}

std::unique_ptr<LoadResult> TakeLoadResult(LPARAM lparam) noexcept {
  // Each kLoadFinishedMessage's lParam must be taken exactly once, or the result leaks or is freed
  // twice.
  return std::unique_ptr<LoadResult>(reinterpret_cast<LoadResult*>(lparam));
}

}  // namespace standin
