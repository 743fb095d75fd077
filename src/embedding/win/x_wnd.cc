#include "embedding/win/x_wnd.h"

#include <mutex>

#include "base/win/critical_section.h"
#include "embedding/live_pointer_set.h"

// The image this code is linked into: the module instance of the window class and its windows.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

constexpr wchar_t kContainerClass[] = L"Container";

HINSTANCE ModuleInstance() noexcept { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// The windows being created, keyed by creating thread. Each element is the thunk inside the
// object that is creating it. The lock is made once and never destroyed: windows may be created
// until the process ends.
INIT_ONCE g_pending_once = INIT_ONCE_STATIC_INIT;
base::CriticalSection* g_pending_lock = nullptr;
XWndProcThunk* g_pending_head = nullptr;

BOOL CALLBACK CreatePendingLock(PINIT_ONCE, PVOID, PVOID*) noexcept {
  g_pending_lock = new base::CriticalSection();
  return TRUE;
}

void PushPending(XWndProcThunk* link) noexcept {
  std::lock_guard guard(*g_pending_lock);
  link->next_ = g_pending_head;
  g_pending_head = link;
}

// Unlinks the first element that matches; returns it, or null.
template <class Match>
XWndProcThunk* UnlinkPending(Match match) noexcept {
  std::lock_guard guard(*g_pending_lock);
  for (XWndProcThunk** at = &g_pending_head; *at != nullptr; at = &(*at)->next_) {
    if (match(**at)) {
      XWndProcThunk* found = *at;
      *at = found->next_;
      found->next_ = nullptr;
      return found;
    }
  }
  return nullptr;
}

// Bound windows; never destroyed, as windows may outlive static destruction.
LivePointerSet& LiveWindows() noexcept {
  static LivePointerSet* const live = new LivePointerSet();
  return *live;
}

// The procedure of a "Container" window that has no object: it refuses to be created, so no such
// window is left behind (its procedure would otherwise stay the class procedure and take the
// pending link of the next window created on its thread).
LRESULT CALLBACK RefuseCreationProc(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) return FALSE;
  if (message == WM_CREATE) return -1;
  return ::DefWindowProcW(window, message, wparam, lparam);
}

[[nodiscard]] bool SetWindowProc(HWND window, WNDPROC proc) noexcept {
  ::SetLastError(ERROR_SUCCESS);
  const LONG_PTR previous =
      ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  return previous != 0 || ::GetLastError() == ERROR_SUCCESS;
}

}  // namespace

XWnd::~XWnd() {
  LiveWindows().Erase(this);
  const HWND window = hwnd();
  if (window != nullptr && ::IsWindow(window) &&
      ::GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(thunk_.code())) {
    static_cast<void>(SetWindowProc(window, &::DefWindowProcW));
  }
  // thunk_ releases the code.
}

LRESULT XWnd::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  return ::DefWindowProcW(window, message, wparam, lparam);
}

HWND XWnd::Create(const RECT& rect, const wchar_t* window_name, DWORD style, HWND parent,
                  HMENU menu) noexcept {
  // The thunk of a live window must never be replaced.
  if (const HWND current = hwnd(); current != nullptr && ::IsWindow(current)) return nullptr;
  InitializePendingCreationList();
  const DWORD thread = ::GetCurrentThreadId();
  creating_thread_id_.store(thread, std::memory_order_release);
  thunk_.thread_ = thread;
  thunk_.owner_ = this;
  thunk_.target_ = &StaticWindowProc;
  Unbind();  // a handle left from a window whose thread was terminated
  PushPending(&thunk_);
  const HWND created = ::CreateWindowExW(
      WS_EX_NOPARENTNOTIFY, kContainerClass, window_name, style, rect.left, rect.top,
      rect.right - rect.left, rect.bottom - rect.top, parent, menu, ModuleInstance(), this);
  // The first message takes the link off the list. When CreateWindowExW failed before sending any,
  // the link is still there, inside an object that may soon be freed.
  UnlinkPending([this](const XWndProcThunk& link) { return &link == &thunk_; });
  if (created == nullptr) {
    Unbind();
    return nullptr;
  }
  return hwnd();
}

void XWnd::RegisterContainerClass() noexcept {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = &InitialWindowProc;
  window_class.hInstance = ModuleInstance();
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kContainerClass;
  ::RegisterClassExW(&window_class);
}

void XWnd::InitializePendingCreationList() noexcept {
  ::InitOnceExecuteOnce(&g_pending_once, &CreatePendingLock, nullptr, nullptr);
}

LRESULT CALLBACK XWnd::InitialWindowProc(HWND window, UINT message, WPARAM wparam,
                                         LPARAM lparam) noexcept {
  // The first message of a new window arrives on the thread that called Create, inside
  // CreateWindowExW: that thread's pending link names the object.
  const DWORD thread = ::GetCurrentThreadId();
  XWndProcThunk* link =
      UnlinkPending([thread](const XWndProcThunk& pending) { return pending.thread_ == thread; });
  if (link == nullptr || !link->owner_->Bind(window)) {
    static_cast<void>(SetWindowProc(window, &RefuseCreationProc));
    return RefuseCreationProc(window, message, wparam, lparam);
  }
  // Through the thunk, so the first message is handled like every later one.
  return link->code()(window, message, wparam, lparam);
}

LRESULT CALLBACK XWnd::StaticWindowProc(XWnd* self, UINT message, WPARAM wparam,
                                        LPARAM lparam) noexcept {
  const HWND window = self->hwnd();
  if ((message == kRepaintMessage || message == kBeforeRefreshMessage) &&
      wparam == kPrivateWParam && lparam == kPrivateLParam) {
    if (message == kRepaintMessage) {
      ::InvalidateRect(window, nullptr, TRUE);
    } else {
      self->OnBeforeRefresh();
    }
    return 0;
  }
  const LRESULT result = self->WindowProc(window, message, wparam, lparam);
  // The window's last message: its handle names nothing from here on.
  if (message == WM_NCDESTROY) self->Unbind();
  return result;
}

XWnd* XWnd::LiveWindowAt(std::uintptr_t value) noexcept {
  return LiveWindows().Contains(value) ? reinterpret_cast<XWnd*>(value) : nullptr;
}

bool XWnd::Bind(HWND window) noexcept {
  if (!thunk_.WriteCode()) return false;
  hwnd_.store(window, std::memory_order_release);
  LiveWindows().Insert(this);
  if (!SetWindowProc(window, thunk_.code())) {
    Unbind();
    return false;
  }
  return true;
}

void XWnd::Unbind() noexcept {
  LiveWindows().Erase(this);
  hwnd_.store(nullptr, std::memory_order_release);
}
