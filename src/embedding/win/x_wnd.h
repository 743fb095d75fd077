// XWnd: the base of the program's window objects. One object is bound to one window through a
// procedure thunk made for that window, so messages reach the object without any lookup. All such
// windows are of the window class "Container".
//
// Start-up, once, before any window is created:
//   XWnd::RegisterContainerClass();
//   XWnd::InitializePendingCreationList();
//
// Lifetime: the owner destroys the window before it destroys the object, since the window's
// procedure is the object's thunk. The window's last message (WM_NCDESTROY) unbinds it: hwnd()
// is null again afterwards and the object may create another window.
#ifndef TESSEL_EMBEDDING_WIN_X_WND_H_
#define TESSEL_EMBEDDING_WIN_X_WND_H_

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "embedding/win/x_wnd_proc_thunk.h"

class XWnd {
 public:
  // The two messages every window of the class recognises (other processes send them).
  static constexpr UINT kRepaintMessage = 0x33FE;
  static constexpr UINT kBeforeRefreshMessage = 0x33FF;
  static constexpr WPARAM kPrivateWParam = 0x824;
  static constexpr LPARAM kPrivateLParam = 0x4264;

  XWnd() noexcept = default;
  XWnd(const XWnd&) = delete;
  XWnd& operator=(const XWnd&) = delete;
  // Frees the thunk. Does not destroy the window; a window still alive here (its owner broke the
  // order above) is handed to DefWindowProcW first, so that it never runs freed code.
  virtual ~XWnd();

  // Every message of the window, the first one included. Must not throw: the system's dispatch
  // cannot carry an exception.
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
  virtual void OnBeforeRefresh() noexcept {}

  // Creates the window (class "Container", WS_EX_NOPARENTNOTIFY) on the calling thread and binds
  // it to this object. Returns the window, or null when it was not created or this object is
  // still bound to a live window.
  HWND Create(const RECT& rect, const wchar_t* window_name, DWORD style, HWND parent,
              HMENU menu) noexcept;

  [[nodiscard]] HWND hwnd() const noexcept { return hwnd_.load(std::memory_order_acquire); }
  [[nodiscard]] DWORD creating_thread_id() const noexcept {
    return creating_thread_id_.load(std::memory_order_acquire);
  }

  // Registers the window class "Container". Its result is not needed: a second registration fails
  // harmlessly, and without the class every Create fails.
  static void RegisterContainerClass() noexcept;
  // Initialises the list of windows being created and its lock. Once per process; later calls do
  // nothing, and Create makes the same call, so no window depends on the start-up order.
  static void InitializePendingCreationList() noexcept;

  // The window object at this address when it is an XWnd of this process that is bound to a live
  // window and is a T, else null. For pointers taken from window messages that another process
  // could have posted: the value is compared, never read through, until it is known to be alive.
  // The sender passes the address of the XWnd part (static_cast<XWnd*>). Only as alive as its
  // owner keeps it: use it on the window's own thread, or while its thread waits for the reply.
  template <class T = XWnd>
  [[nodiscard]] static T* FromLivePointer(std::uintptr_t value) noexcept {
    return dynamic_cast<T*>(LiveWindowAt(value));
  }

 private:
  static LRESULT CALLBACK InitialWindowProc(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) noexcept;
  static LRESULT CALLBACK StaticWindowProc(XWnd* self, UINT message, WPARAM wparam,
                                           LPARAM lparam) noexcept;
  [[nodiscard]] static XWnd* LiveWindowAt(std::uintptr_t value) noexcept;

  // First message: record the window, write the thunk and install it as the window's procedure.
  [[nodiscard]] bool Bind(HWND window) noexcept;
  // The window is gone (or never was): forget it.
  void Unbind() noexcept;

  std::atomic<HWND> hwnd_ = nullptr;
  std::atomic<DWORD> creating_thread_id_ = 0;
  XWndProcThunk thunk_;
};

#endif  // TESSEL_EMBEDDING_WIN_X_WND_H_
