/*
 * Creates and owns the control's windows: a message-only notify window and a nested chain of
 * embedding, view and server windows, each created with the owning control's address as its
 * creation parameter. Each window procedure stores that address in GWLP_USERDATA on WM_NCCREATE
 * and forwards messages to the owner's handler, falling back to DefWindowProc; the view only
 * answers background erasing itself. The window classes are registered once per process before any
 * creation, and DestroyAll clears the stored owner before destroying, so messages during teardown
 * reach only DefWindowProc.
 */
#include "control_windows.h"

#include <utility>

#include "module.h"
#include "web_browser_control.h"

namespace standin {
namespace {

// Returns null before WM_NCCREATE has stored the owner and after DestroyAll clears it; the window
// procedures treat null as having no owner.
WebBrowserControl* OwnerOf(HWND window) noexcept {
  return reinterpret_cast<WebBrowserControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// lpCreateParams is the &control_ passed to CreateWindowExW. The return value is not used by the
// window procedures.
LRESULT StoreOwner(HWND window, LPARAM lparam) noexcept {
  const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  return 0;
}

}  // namespace

bool ControlWindows::RegisterClasses() noexcept {
  // The lambda runs once per process through static initialization and its result is kept, so a
  // failed registration is never retried.
  static const bool registered = [] {
    const HINSTANCE instance = ModuleInstance();
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    const struct {
      const wchar_t* name;
      WNDPROC proc;
      UINT style;
      HBRUSH background;
    } classes[] = {
        {kEmbeddingClass, &ControlWindows::EmbeddingProc, 0, nullptr},
        {kDocObjectViewClass, &ControlWindows::ViewProc, 0, nullptr},
        {kServerClass, &ControlWindows::ServerProc, CS_DBLCLKS, nullptr},
        {kNotifyClass, &ControlWindows::NotifyProc, 0, nullptr},
    };
    for (const auto& c : classes) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.style = c.style;
      wc.lpfnWndProc = c.proc;
      wc.hInstance = instance;
      wc.hCursor = arrow;
      wc.hbrBackground = c.background;
      wc.lpszClassName = c.name;
      // A class that is already registered counts as success; any other failure stops the loop and
      // leaves the later classes unregistered.
      if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return false;
      }
    }
    return true;
  }();
  return registered;
}

bool ControlWindows::CreateNotifyWindow() {
  // A second call keeps the existing window.
  if (notify_) return true;
  if (!RegisterClasses()) return false;
  // HWND_MESSAGE makes the window message-only: it is never shown but still receives sent and
  // posted messages.
  notify_ = ::CreateWindowExW(0, kNotifyClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              ModuleInstance(), &control_);
  return notify_ != nullptr;
}

bool ControlWindows::CreateEmbedding(HWND parent, const RECT& position) {
  // On a repeated call, the embedding is reparented if the container's window changed and moved
  // instead of being created again.
  if (embedding_) {
    if (::GetParent(embedding_) != parent) ::SetParent(embedding_, parent);
    SetPosition(position);
    return true;
  }
  if (!RegisterClasses()) return false;
  position_ = position;
  embedding_ = ::CreateWindowExW(
      0, kEmbeddingClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, position.left,
      position.top, position.right - position.left, position.bottom - position.top, parent, nullptr,
      ModuleInstance(), &control_);
  if (!embedding_) return false;
  // The view fills the embedding's client area from 0,0. The embedding is created without
  // WS_VISIBLE, while the view is visible inside it.
  view_ = ::CreateWindowExW(0, kDocObjectViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                            0, position.right - position.left, position.bottom - position.top,
                            embedding_, nullptr, ModuleInstance(), &control_);
  return view_ != nullptr;
}

void ControlWindows::SetPosition(const RECT& position) {
  // The position is stored even without an embedding, so position() returns the last request.
  position_ = position;
  if (!embedding_) return;
  ::SetWindowPos(embedding_, nullptr, position.left, position.top, position.right - position.left,
                 position.bottom - position.top, SWP_NOZORDER | SWP_NOACTIVATE);
  FitChildren();
}

void ControlWindows::FitChildren() {
  if (!embedding_) return;
  RECT client{};
  ::GetClientRect(embedding_, &client);
  if (view_) {
    ::SetWindowPos(view_, nullptr, 0, 0, client.right, client.bottom,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (server_) {
    ::SetWindowPos(server_, nullptr, 0, 0, client.right, client.bottom,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

HWND ControlWindows::RecreateServer() {
  if (!view_) return nullptr;
  // server_ is null while the new window is created and already names the new window when the old
  // one is destroyed.
  const HWND old = std::exchange(server_, nullptr);
  RECT client{};
  ::GetClientRect(view_, &client);
  server_ =
      ::CreateWindowExW(0, kServerClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                        client.right, client.bottom, view_, nullptr, ModuleInstance(), &control_);
  if (old) ::DestroyWindow(old);
  return server_;
}

void ControlWindows::DestroyEmbedding() {
  // DestroyWindow also destroys the child view and server, so only the embedding is destroyed
  // explicitly. The fields are cleared first so that handlers running during destruction find no
  // windows.
  const HWND embedding = std::exchange(embedding_, nullptr);
  view_ = nullptr;
  server_ = nullptr;
  if (embedding) ::DestroyWindow(embedding);
}

void ControlWindows::ForgetEmbedding() noexcept {
  // Only drops the handles, since the windows no longer exist and nothing is destroyed here.
  embedding_ = nullptr;
  view_ = nullptr;
  server_ = nullptr;
}

void ControlWindows::DestroyAll() {
  // The owner is going away: its windows must not call it while they are destroyed.
  for (HWND window : {embedding_, view_, server_, notify_}) {
    // A zero GWLP_USERDATA makes OwnerOf return null, so every procedure falls through to
    // DefWindowProc.
    if (window) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  }
  DestroyEmbedding();
  if (const HWND notify = std::exchange(notify_, nullptr)) ::DestroyWindow(notify);
}

LRESULT CALLBACK ControlWindows::EmbeddingProc(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) noexcept {
  // The owner is stored before forwarding, so the owner also receives this WM_NCCREATE.
  if (message == WM_NCCREATE) StoreOwner(window, lparam);
  WebBrowserControl* owner = OwnerOf(window);
  if (owner) {
    LRESULT result = 0;
    if (owner->OnEmbeddingMessage(window, message, wparam, lparam, result)) return result;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK ControlWindows::ViewProc(HWND window, UINT message, WPARAM wparam,
                                          LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) StoreOwner(window, lparam);
  // A nonzero result reports the background as erased, and with no class brush nothing is filled.
  if (message == WM_ERASEBKGND) return 1;
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK ControlWindows::ServerProc(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) StoreOwner(window, lparam);
  WebBrowserControl* owner = OwnerOf(window);
  if (owner) {
    LRESULT result = 0;
    if (owner->OnServerMessage(window, message, wparam, lparam, result)) return result;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK ControlWindows::NotifyProc(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) StoreOwner(window, lparam);
  WebBrowserControl* owner = OwnerOf(window);
  if (owner) {
    LRESULT result = 0;
    // This handler receives no window handle, since the notify window is the owner's only
    // message-only window.
    if (owner->OnNotifyMessage(message, wparam, lparam, result)) return result;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace standin
