#include "crash/report_transfer.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "base/win/scoped_handle.h"
#include "base/win/scoped_internet_handle.h"
#include "base/win/wide.h"
#include "crash/crash_upload_headers.h"

namespace crash {
namespace {

// The report goes to the address asked for and nowhere else (no redirect is followed, so none can
// turn https into http), and carries nothing of the user's (no cookie, no automatic logon).
constexpr DWORD kRequestFlags =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP |
    INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS | INTERNET_FLAG_NO_UI | INTERNET_FLAG_PRAGMA_NOCACHE |
    INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH;
static_assert(kRequestFlags == 0x842CC300);

// Plain http only to this machine (the tests' server): a report holds a memory dump.
bool IsLoopbackHost(std::wstring_view host) noexcept {
  if (host == L"localhost" || host == L"::1" || host == L"[::1]") return true;
  // 127.0.0.0/8 in dotted digits only ("127.example.com" is a name).
  if (host.substr(0, 4) != L"127.") return false;
  int dots = 0;
  for (const wchar_t c : host) {
    if (c == L'.') {
      ++dots;
    } else if (c < L'0' || c > L'9') {
      return false;
    }
  }
  return dots == 3;
}

constexpr DWORD kConnectTimeoutMs = 15000;
// How long the worker waits for a pending step before it looks at the overall limit again.
constexpr DWORD kPollMs = 500;
// How long the worker waits, after closing its handles, for WinINet to let go of them.
constexpr DWORD kCloseWaitMs = 200;
// Beyond those, what a worker on a loaded machine may take to notice the limit and end.
constexpr DWORD kWorkerGraceMs = 5000;

std::atomic<DWORD> g_transfer_thread{0};

using base::win::AsWide;
using base::win::ScopedFileHandle;
using base::win::ScopedHandle;
using base::win::ScopedInternetHandle;

// What WinINet's callbacks and asynchronous completions write to, and the body it reads from a
// pending write. It must outlive every handle that names it as context, so it is freed only after
// WinINet reported them closed; the body is a copy of its own so that the caller's buffer can go
// when the transfer returns, even if WinINet never let go.
struct Operation {
  std::unique_ptr<char[]> body;
  ScopedHandle step_event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  ScopedHandle closed_event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::atomic<long> live_handles{0};
  std::atomic<DWORD_PTR> async_result{0};
  DWORD bytes_written = 0;
  DWORD bytes_read = 0;
  std::array<char, 4096> read_buffer{};
};

struct Target {
  std::wstring host;
  std::wstring object;  // path and extra information
  std::wstring user;
  std::wstring password;
  INTERNET_PORT port = 0;
  bool secure = false;
  const wchar_t* response_path = nullptr;
  DWORD limit_ms = kTransferLimitMs;
  std::span<const char> body;
  Operation* operation = nullptr;
  TransferOutcome outcome = TransferOutcome::kFailed;
};

void CALLBACK StatusCallback(HINTERNET /*handle*/, DWORD_PTR context, DWORD status, void* info,
                             DWORD /*info_length*/) {
  auto* operation = reinterpret_cast<Operation*>(context);
  if (operation == nullptr) return;
  if (status == INTERNET_STATUS_REQUEST_COMPLETE && info != nullptr) {
    operation->async_result = static_cast<const INTERNET_ASYNC_RESULT*>(info)->dwResult;
    ::SetEvent(operation->step_event.Get());
  } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
    const HANDLE closed = operation->closed_event.Get();
    if (operation->live_handles.fetch_sub(1) == 1) ::SetEvent(closed);
  }
}

enum class Step { kDone, kFailed, kTimedOut };

// Runs one WinINet call that may complete later through the status callback.
class Stepper {
 public:
  Stepper(Operation& operation, ULONGLONG deadline) noexcept
      : operation_(operation), deadline_(deadline) {}

  // Call before a step: forgets the previous completion.
  void Arm() noexcept {
    operation_.async_result = 0;
    ::ResetEvent(operation_.step_event.Get());
  }

  // `succeeded` is the call's immediate result; a pending call is waited for until the deadline.
  [[nodiscard]] Step Finish(bool succeeded) noexcept {
    if (::GetTickCount64() >= deadline_) return Step::kTimedOut;
    if (succeeded) return Step::kDone;
    if (::GetLastError() != ERROR_IO_PENDING) return Step::kFailed;
    for (;;) {
      const ULONGLONG now = ::GetTickCount64();
      if (now >= deadline_) return Step::kTimedOut;
      const DWORD wait = static_cast<DWORD>(std::min<ULONGLONG>(kPollMs, deadline_ - now));
      if (::WaitForSingleObject(operation_.step_event.Get(), wait) == WAIT_OBJECT_0) break;
    }
    return operation_.async_result != 0 ? Step::kDone : Step::kFailed;
  }

  [[nodiscard]] DWORD_PTR async_result() const noexcept { return operation_.async_result; }

 private:
  Operation& operation_;
  ULONGLONG deadline_;
};

TransferOutcome ToOutcome(Step step) noexcept {
  return step == Step::kTimedOut ? TransferOutcome::kTimedOut : TransferOutcome::kFailed;
}

const wchar_t* OrNull(const std::wstring& text) noexcept {
  return text.empty() ? nullptr : text.c_str();
}

TransferOutcome Transfer(Target& target, ScopedInternetHandle& session,
                         ScopedInternetHandle& connect, ScopedInternetHandle& request) noexcept {
  Operation& operation = *target.operation;
  const auto context = reinterpret_cast<DWORD_PTR>(&operation);
  Stepper stepper(operation, ::GetTickCount64() + target.limit_ms);

  session.Reset(::InternetOpenW(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                                INTERNET_FLAG_ASYNC));
  if (!session) return TransferOutcome::kFailed;
  if (::InternetSetStatusCallbackW(session.Get(), StatusCallback) ==
      INTERNET_INVALID_STATUS_CALLBACK) {
    return TransferOutcome::kFailed;
  }

  stepper.Arm();
  HINTERNET handle =
      ::InternetConnectW(session.Get(), target.host.c_str(), target.port, OrNull(target.user),
                         OrNull(target.password), INTERNET_SERVICE_HTTP, 0, context);
  Step step = stepper.Finish(handle != nullptr);
  if (handle == nullptr && step == Step::kDone) {
    handle = reinterpret_cast<HINTERNET>(stepper.async_result());
  }
  if (handle != nullptr) {
    ++operation.live_handles;
    connect.Reset(handle);
  }
  if (step != Step::kDone) return ToOutcome(step);

  const wchar_t* accept_types[] = {L"*/*", nullptr};
  stepper.Arm();
  handle = ::HttpOpenRequestW(connect.Get(), L"POST", target.object.c_str(), L"HTTP/1.1", nullptr,
                              accept_types,
                              kRequestFlags | (target.secure ? INTERNET_FLAG_SECURE : 0), context);
  step = stepper.Finish(handle != nullptr);
  if (handle == nullptr && step == Step::kDone) {
    handle = reinterpret_cast<HINTERNET>(stepper.async_result());
  }
  if (handle != nullptr) {
    ++operation.live_handles;
    request.Reset(handle);
  }
  if (step != Step::kDone) return ToOutcome(step);

  DWORD connect_timeout = kConnectTimeoutMs;
  (void)::InternetSetOptionW(request.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect_timeout,
                             sizeof(connect_timeout));
  BOOL decoding = TRUE;
  const bool decodes = ::InternetSetOptionW(request.Get(), INTERNET_OPTION_HTTP_DECODING, &decoding,
                                            sizeof(decoding)) != FALSE;

  const auto body_size = static_cast<DWORD>(target.body.size());
  const std::u16string headers = CrashUploadHeaders(decodes, body_size);
  INTERNET_BUFFERSW buffers{};
  buffers.dwStructSize = sizeof(buffers);
  buffers.lpcszHeader = AsWide(headers).data();
  buffers.dwHeadersLength = static_cast<DWORD>(headers.size());
  buffers.dwBufferTotal = body_size;
  stepper.Arm();
  step = stepper.Finish(::HttpSendRequestExW(request.Get(), &buffers, nullptr, 0, context));
  if (step != Step::kDone) return ToOutcome(step);

  stepper.Arm();
  operation.bytes_written = 0;
  step = stepper.Finish(
      ::InternetWriteFile(request.Get(), target.body.data(), body_size, &operation.bytes_written));
  if (step != Step::kDone) return ToOutcome(step);
  if (operation.bytes_written != body_size) return TransferOutcome::kFailed;

  stepper.Arm();
  step = stepper.Finish(::HttpEndRequestW(request.Get(), nullptr, 0, context));
  if (step != Step::kDone) return ToOutcome(step);

  const ScopedFileHandle response(::CreateFileW(target.response_path, GENERIC_WRITE, 0, nullptr,
                                                TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!response) return TransferOutcome::kFailed;
  for (;;) {
    stepper.Arm();
    operation.bytes_read = 0;
    step = stepper.Finish(::InternetReadFile(request.Get(), operation.read_buffer.data(),
                                             static_cast<DWORD>(operation.read_buffer.size()),
                                             &operation.bytes_read));
    if (step != Step::kDone) return ToOutcome(step);
    if (operation.bytes_read == 0) return TransferOutcome::kCompleted;
    DWORD written = 0;
    if (!::WriteFile(response.Get(), operation.read_buffer.data(), operation.bytes_read, &written,
                     nullptr)) {
      return TransferOutcome::kFailed;
    }
  }
}

DWORD WINAPI TransferThread(void* parameter) {
  auto& target = *static_cast<Target*>(parameter);
  g_transfer_thread = ::GetCurrentThreadId();
  Operation& operation = *target.operation;
  {
    ScopedInternetHandle session;
    ScopedInternetHandle connect;
    ScopedInternetHandle request;
    target.outcome = Transfer(target, session, connect, request);
    // Closing cancels a pending step; the handles close request first, the session last.
  }
  g_transfer_thread = 0;
  // WinINet may still complete a cancelled step into the operation until it reports the
  // handles closed; if it does not in time, the operation is left to the process's end.
  if (operation.live_handles != 0 &&
      ::WaitForSingleObject(operation.closed_event.Get(), kCloseWaitMs) != WAIT_OBJECT_0) {
    target.operation = nullptr;
  }
  return 0;
}

bool CrackTarget(const wchar_t* url, Target& target) noexcept {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  // Non-zero lengths with null buffers: the parts are returned as pointers into `url`.
  parts.dwSchemeLength = 1;
  parts.dwHostNameLength = 1;
  parts.dwUserNameLength = 1;
  parts.dwPasswordLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (url == nullptr || !::InternetCrackUrlW(url, 0, 0, &parts)) return false;
  // Only HTTP carries the report; an ftp or other address ends the upload without a request.
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  if (parts.lpszHostName == nullptr || parts.dwHostNameLength == 0) return false;
  const auto piece = [](const wchar_t* text, DWORD length) {
    return text == nullptr ? std::wstring() : std::wstring(text, length);
  };
  target.host = piece(parts.lpszHostName, parts.dwHostNameLength);
  if (parts.nScheme == INTERNET_SCHEME_HTTP && !IsLoopbackHost(target.host)) return false;
  target.user = piece(parts.lpszUserName, parts.dwUserNameLength);
  target.password = piece(parts.lpszPassword, parts.dwPasswordLength);
  target.object = piece(parts.lpszUrlPath, parts.dwUrlPathLength) +
                  piece(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.object.empty()) target.object = L"/";
  target.port = parts.nPort;
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  return true;
}

}  // namespace

TransferOutcome PostReport(const TransferRequest& request) noexcept {
  // On the heap: a worker that never ends keeps using it after this returns (below).
  auto target = std::unique_ptr<Target>(new (std::nothrow) Target);
  if (!target) return TransferOutcome::kNoThread;
  if (!CrackTarget(request.url, *target)) return TransferOutcome::kRejectedUrl;
  target->response_path = request.response_path;
  target->limit_ms = request.limit_ms;

  auto operation = std::unique_ptr<Operation>(new (std::nothrow) Operation);
  if (!operation || !operation->step_event || !operation->closed_event) {
    return TransferOutcome::kNoThread;
  }
  if (!request.body.empty()) {
    operation->body.reset(new (std::nothrow) char[request.body.size()]);
    if (!operation->body) return TransferOutcome::kNoThread;
    std::copy(request.body.begin(), request.body.end(), operation->body.get());
    target->body = {operation->body.get(), request.body.size()};
  }
  target->operation = operation.get();
  const ScopedHandle thread(::CreateThread(nullptr, 0, TransferThread, target.get(), 0, nullptr));
  if (!thread) return TransferOutcome::kNoThread;
  // The worker checks the limit at every poll; past the limit, two polls and its closing wait it
  // is stuck (a crash that holds the heap lock stops everything WinINet does): it and its state
  // are left to the process's end, which the crash handler brings at once.
  const DWORD worker_bound =
      static_cast<DWORD>(request.limit_ms) + 2 * kPollMs + kCloseWaitMs + kWorkerGraceMs;
  if (::WaitForSingleObject(thread.Get(), worker_bound) != WAIT_OBJECT_0) {
    static_cast<void>(operation.release());
    static_cast<void>(target.release());
    return TransferOutcome::kTimedOut;
  }
  // The worker hands the operation back only when WinINet is done with it.
  if (target->operation == nullptr) static_cast<void>(operation.release());
  ::Sleep(10);
  return target->outcome;
}

bool IsTransferThread() noexcept {
  const DWORD thread = g_transfer_thread;
  return thread != 0 && thread == ::GetCurrentThreadId();
}

}  // namespace crash
