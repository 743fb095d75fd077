/*
 * Downloads favicons off the caller's thread. Start makes a temporary file and a Job, then starts
 * a thread that owns the Job. The worker runs URLDownloadToFileW under a progress callback that
 * aborts oversized transfers, and checks the file's size. On success it places the record in
 * WindowRecordRegistry and posts the registry key to the window. If the post fails, it takes the
 * record back. On every failure the file is deleted.
 */
#include "hosting_window/favicon_download.h"

#include <urlmon.h>

#include <memory>

#include "base/win/com_ptr.h"
#include "base/win/ordinal_text.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/scoped_handle.h"
#include "hosting_window/c_browser_wnd.h"
#include "hosting_window/window_record_registry.h"

namespace favicon_download {
namespace {

struct Job {
  HWND window = nullptr;
  // On success, ownership of this record passes to WindowRecordRegistry and the window.
  std::unique_ptr<FavIconDownloadRecord> record;
};

// Ends the transfer as soon as it is known to be larger than an icon can be. Lives on the
// worker's stack for the length of the (synchronous) download; not reference counted.
class SizeLimit final : public IBindStatusCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) {
      *out = static_cast<IBindStatusCallback*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The object lives on the worker's stack for the duration of the synchronous download, so its
  // reference counts are fixed and it is never deleted through Release.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG progress_max, ULONG,
                                       LPCWSTR) override {
    // Either the bytes so far or the announced total can trip the limit. A total of 0, when it is
    // not known, passes.
    if (progress > kMaxIconBytes || progress_max > kMaxIconBytes) {
      too_large_ = true;
      return E_ABORT;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

  [[nodiscard]] bool too_large() const noexcept { return too_large_; }

 private:
  bool too_large_ = false;
};

bool FileWithinLimit(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  const std::uint64_t size =
      (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // This final check covers transfers whose progress never showed the size. A zero-length file,
  // such as the empty file Start created when nothing was written, is refused. 1048576 bytes
  // passes, and 1048577 does not.
  return size > 0 && size <= kMaxIconBytes;
}

DWORD WINAPI Download(void* parameter) noexcept {
  // The worker owns the Job from here, so it is freed on every path out.
  std::unique_ptr<Job> job(static_cast<Job*>(parameter));
  // The path is copied now, because the record is moved into the registry below and the file may
  // still need deleting after that.
  const std::wstring path = job->record->file_path;
  bool downloaded = false;
  try {
    const base::win::ScopedComInitializer com(COINIT_APARTMENTTHREADED);
    SizeLimit limit;
    downloaded = SUCCEEDED(::URLDownloadToFileW(nullptr, job->record->url.c_str(), path.c_str(), 0,
                                                &limit)) &&
                 !limit.too_large() && FileWithinLimit(path);
  } catch (...) {
    downloaded = false;
  }
  if (downloaded) {
    job->record->succeeded = true;
    // The registry key travels in wParam, and the window uses it to collect the record.
    const std::uintptr_t key = WindowRecordRegistry::Hand(job->window, std::move(job->record));
    // On a successful post, the file is left in place for the window.
    if (::PostMessageW(job->window, CBrowserWnd::kMsgFavIconDownloaded, key, 0)) return 0;
    // The window has gone: the record comes back (or went with the window).
    static_cast<void>(WindowRecordRegistry::Take<FavIconDownloadRecord>(job->window, key));
  }
  ::DeleteFileW(path.c_str());
  return 0;
}

}  // namespace

// Every failure before the thread exists returns false, and the temporary file, once made, is
// deleted.
bool Start(HWND window, std::int32_t id, const std::wstring& url) {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH, folder);
  // A return of 0 means failure, and MAX_PATH or more means the buffer was too small.
  if (length == 0 || length >= MAX_PATH) return false;
  wchar_t file[MAX_PATH + 1] = {};
  // Creates the empty file; fails when the folder is missing, full or not writable.
  if (::GetTempFileNameW(folder, kTempPrefix, 0, file) == 0) return false;
  auto job = std::make_unique<Job>();
  job->window = window;
  job->record = std::make_unique<FavIconDownloadRecord>();
  job->record->id = id;
  job->record->url = url;
  job->record->file_path = file;
  // The handle is closed when this scope ends. The thread keeps running.
  base::win::ScopedHandle thread(::CreateThread(nullptr, 0, &Download, job.get(), 0, nullptr));
  if (!thread) {
    ::DeleteFileW(file);
    return false;
  }
  // Released only after CreateThread succeeded. On failure, the unique_ptr still frees the Job
  // here.
  job.release();  // the worker's now
  return true;
}

bool IsDownloadFile(const std::wstring& path) {
  // The ".tmp" suffix is compared in any case, so "C:\T\tslA1B.TMP" passes. Neither the prefix nor
  // the folder is checked.
  if (path.size() < 4 ||
      !base::win::EqualsNoCase(std::wstring_view(path).substr(path.size() - 4), L".tmp")) {
    return false;
  }
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // A missing path or a directory gives false.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace favicon_download
