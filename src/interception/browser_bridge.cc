#include "interception/browser_bridge.h"

#include <memory>
#include <mutex>
#include <utility>

#include "ipc/messages/view_host_messages.h"
#include "url/gurl.h"

namespace interception {
namespace {

// Guards only the gate pointer: never held across a send, so withdrawing the gate never waits
// for a query.
std::mutex& GateLock() {
  static std::mutex* const lock = new std::mutex();
  return *lock;
}

base::RefPtr<SendGate>& GateSlot() {
  static base::RefPtr<SendGate>* const gate = new base::RefPtr<SendGate>();
  return *gate;
}

// Keeps the calling thread's last error across a send: the answers set it only where the
// function they stand for does.
class KeepLastError {
 public:
  KeepLastError() noexcept : error_(::GetLastError()) {}
  KeepLastError(const KeepLastError&) = delete;
  KeepLastError& operator=(const KeepLastError&) = delete;
  ~KeepLastError() { ::SetLastError(error_); }

 private:
  DWORD error_;
};

base::RefPtr<SendGate> CurrentGate() {
  std::lock_guard guard(GateLock());
  return GateSlot();
}

}  // namespace

base::CriticalSection& SyncSendLock() noexcept {
  static base::CriticalSection* const lock = new base::CriticalSection();
  return *lock;
}

void SetBrowserGate(base::RefPtr<SendGate> gate) {
  base::RefPtr<SendGate> previous;
  {
    std::lock_guard guard(GateLock());
    previous = std::exchange(GateSlot(), std::move(gate));
  }
}  // the previous gate is released outside the lock

void SendSetCookie(std::string_view url, std::string_view cookie_line, bool from_network) {
  const KeepLastError keep;
  const base::RefPtr<SendGate> gate = CurrentGate();
  if (!gate) return;
  const GURL gurl(url);
  static_cast<void>(gate->Send(
      std::make_unique<ViewHostMsg_SetCookie>(gurl, gurl, from_network, std::string(cookie_line))));
}

std::optional<std::string> FetchBrowserCookies(std::string_view url, bool from_network) {
  const KeepLastError keep;
  const base::RefPtr<SendGate> gate = CurrentGate();
  if (!gate) return std::nullopt;
  const GURL gurl(url);
  std::string cookies;
  {
    std::lock_guard guard(SyncSendLock());
    // A failed send leaves the reply at its default; a reply that read only partly is no answer.
    if (!gate->Send(std::make_unique<ViewHostMsg_GetCookies>(gurl, gurl, from_network, cookies))) {
      cookies.clear();
    }
  }
  return cookies;
}

BOOL QueryBrowserCookies(std::string_view url, DWORD* size, char* buffer, bool from_network) {
  const std::optional<std::string> cookies = FetchBrowserCookies(url, from_network);
  if (!cookies) return FALSE;
  return AnswerCookieQuery<char>(*cookies, size, buffer);
}

bool QueryVisitedLink(std::string_view url) {
  const KeepLastError keep;
  const base::RefPtr<SendGate> gate = CurrentGate();
  if (!gate) return false;
  const GURL gurl(url);
  bool visited = false;
  {
    std::lock_guard guard(SyncSendLock());
    if (!gate->Send(std::make_unique<ViewHostMsg_QueryVisitedLink>(gurl, visited))) {
      visited = false;
    }
  }
  return visited;
}

}  // namespace interception
