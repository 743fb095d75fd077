// The control thread's pre-translation of keys and mouse messages, the control's innermost window
// and its subclassing, and the keyboard layout kept per view.
#include <mshtml.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/win/critical_section.h"
#include "embedding/win/c_web_browser.h"
#include "embedding/win/environment.h"
#include "hosting_window/c_browser_wnd.h"
#include "hosting_window/call_control.h"
#include "hosting_window/dom_links.h"
#include "hosting_window/element_at_point.h"
#include "interception/c_adfilter.h"

namespace {

constexpr UINT_PTR kUnthrottledTimer = 0x1002;
constexpr int kTimerPassEvery = 20;
constexpr WPARAM kServerKeyCommand = 67818;
constexpr std::size_t kLayoutNameChars = KL_NAMELENGTH;  // 9 with the terminator

// The layout name saved when a view is hidden, reloaded when one is shown; control threads share
// it, as views share one keyboard.
struct SavedLayout {
  base::CriticalSection lock;
  wchar_t name[kLayoutNameChars] = {};
};

SavedLayout& Saved() {
  static SavedLayout* const saved = new SavedLayout();
  return *saved;
}

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }
bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= 0x20E; }
bool KeyHeld(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

}  // namespace

bool CBrowserWnd::PreTranslateMessage(MSG& message) {
  // Alt+F6 belongs to the browser's frame.
  if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F6 && KeyHeld(VK_MENU)) {
    ::PostMessageW(parent_hwnd_.load(), message.message, message.wParam, message.lParam);
    return true;
  }
  // Browser shortcuts with Ctrl. Only key messages carry a key code in wParam: a resize to width
  // 83 must not open Save As.
  if (IsKeyMessage(message.message) && KeyHeld(VK_CONTROL)) {
    switch (message.wParam) {
      case 'S':
        if (browser_) {
          if (message.message == WM_KEYDOWN) {
            try {
              browser_->ExecWB(OLECMDID_SAVEAS, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr);
            } catch (...) {
            }
          }
          return true;
        }
        break;
      case 'F':
      case 'O':
      case 'N':
      case 'L':
        PreTranslateKey(message);
        return true;
      default:
        break;
    }
  }
  // Timers of hidden views are thinned out; 0x1002 always runs.
  if (message.message == WM_TIMER && message.wParam != kUnthrottledTimer &&
      visibility_.load() == kHidden && site_ && site_->filter_timer_messages()) {
    if (++timer_counter_ % kTimerPassEvery != 0) return true;
  }
  bool handled = false;
  if (active_object_) {
    if (document_mode_.load()) {
      try {
        handled = active_object_->TranslateAccelerator(&message) == S_OK;
      } catch (...) {
      }
    } else if (IsKeyMessage(message.message)) {
      if (message.message == WM_KEYDOWN && message.wParam == VK_F5) OnBeforeRefresh();
      key_command_seen_ = false;
      HRESULT result = S_FALSE;
      try {
        result = active_object_->TranslateAccelerator(&message);
      } catch (...) {
      }
      handled = result == S_OK && !key_command_seen_;
    }
  }
  if (handled) return true;
  if (PreTranslateKey(message)) return true;
  if (IsMouseMessage(message.message)) {
    if (PreTranslateMouse(message)) return true;
    // What the user does with the mouse in the view explains the page's new windows.
    if (event_sink_) CAdfilter::TrackGesture(message, hwnd());
  }
  if (message.message == kMsgReloadKeyboardLayout) {
    ReloadKeyboardLayout();
    return true;
  }
  return false;
}

bool CBrowserWnd::PreTranslateMouse(MSG& message) {
  const HWND parent = parent_hwnd_.load();
  switch (message.message) {
    case WM_LBUTTONUP:
      if (KeyHeld(VK_CONTROL)) {
        ctrl_click_ = true;
        ctrl_click_time_ = ::GetTickCount();
      }
      return false;
    case WM_MBUTTONDOWN: {
      // A middle click on a link opens it in a new tab, and the control never sees the click; on
      // an in-page link it is a left click.
      std::wstring url;
      const dom_links::LinkTarget link = LinkUnderCursor(message, &url);
      if (link == dom_links::LinkTarget::kInPage) {
        message.message = WM_LBUTTONDOWN;
        message.wParam = (message.wParam & ~static_cast<WPARAM>(MK_MBUTTON)) | MK_LBUTTON;
        middle_click_converted_ = true;
        return false;
      }
      if (link == dom_links::LinkTarget::kAddress && !url.empty()) {
        static_cast<void>(Navigate(url, true, false, true));
        return true;
      }
      return false;
    }
    case WM_MBUTTONUP:
      if (middle_click_converted_) {
        middle_click_converted_ = false;
        message.message = WM_LBUTTONUP;
        message.wParam &= ~static_cast<WPARAM>(MK_MBUTTON);
      }
      return false;
    case WM_RBUTTONDOWN:
      ::PostMessageW(parent, message.message, message.wParam, message.lParam);
      return true;
    case WM_RBUTTONUP:
      // The control sees the press only together with the release.
      ::PostMessageW(parent, message.message, message.wParam, message.lParam);
      ::SendMessageW(message.hwnd, WM_RBUTTONDOWN, message.wParam, message.lParam);
      return false;
    case WM_MOUSEMOVE:
      if (message.wParam & MK_RBUTTON)
        ::PostMessageW(parent, message.message, message.wParam, message.lParam);
      return false;
    case WM_LBUTTONDOWN:
      last_left_click_.x = static_cast<short>(LOWORD(message.lParam));
      last_left_click_.y = static_cast<short>(HIWORD(message.lParam));
      return false;
    case WM_MOUSEWHEEL: {
      const WORD keys = GET_KEYSTATE_WPARAM(message.wParam);
      if (keys & MK_RBUTTON) {
        ::PostMessageW(parent, message.message, message.wParam, message.lParam);
        return true;
      }
      if ((keys & MK_CONTROL) && site_ && site_->ctrl_wheel_zoom()) {
        const int delta = KeyHeld(VK_MENU) ? 0 : GET_WHEEL_DELTA_WPARAM(message.wParam);
        wchar_t text[32];
        std::swprintf(text, 32, L"%d%%", delta);
        zoom_text_ = text;
        Zoom(zoom_text_, true);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

dom_links::LinkTarget CBrowserWnd::LinkUnderCursor(const MSG& message, std::wstring* url) {
  url->clear();
  const HWND server = FindServerWindow();
  if (!browser_ || !server || !message.hwnd) return dom_links::LinkTarget::kNone;
  // The click's own point (where the cursor was), in the server window.
  POINT point{static_cast<short>(LOWORD(message.lParam)),
              static_cast<short>(HIWORD(message.lParam))};
  if (message.hwnd != server) ::MapWindowPoints(message.hwnd, server, &point, 1);
  const auto document = Document().As<IHTMLDocument2>();
  if (!document) return dom_links::LinkTarget::kNone;
  dom_links::LinkTarget target = dom_links::LinkTarget::kNone;
  hosting_window::CallControl([&] {
    const dom_links::LinkAtPointResult hit =
        dom_links::LinkAtPoint(browser_.Get(), *document.Get(), point);
    if (hit.hit != dom_links::LinkHit::kLink || !hit.element) return false;
    // The address against the anchor's own document (a frame's), in-page targets told apart.
    target = dom_links::GetLinkUrl(*hit.element.Get(), url);
    return true;
  });
  return target;
}

HWND CBrowserWnd::FindServerWindow() {
  if (server_window_ && ::IsWindow(server_window_)) return server_window_;
  server_window_ = nullptr;
  const HWND window = hwnd();
  if (!window) return nullptr;
  const HWND embedding = ::FindWindowExW(window, nullptr, L"Shell Embedding", nullptr);
  const HWND view =
      embedding ? ::FindWindowExW(embedding, nullptr, L"Shell DocObject View", nullptr) : nullptr;
  HWND server =
      view ? ::FindWindowExW(view, nullptr, L"Internet Explorer_Server", nullptr) : nullptr;
  if (!server && view) server = ::FindWindowExW(view, nullptr, L"SysListView32", nullptr);
  if (!server) return nullptr;
  server_window_ = server;
  ::SetPropW(server, kServerWindowProperty, this);
  server_previous_proc_ = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(server, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ServerWindowProc)));
  if (site_ && site_->switch_keyboard_layout()) {
    if (embedding::Environment().vista_or_7) {
      ReloadKeyboardLayout();
    } else {
      ::PostMessageW(window, kMsgReloadKeyboardLayout, 1, 2);
    }
  }
  return server_window_;
}

LRESULT CALLBACK CBrowserWnd::ServerWindowProc(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) noexcept {
  auto* const self = static_cast<CBrowserWnd*>(::GetPropW(window, kServerWindowProperty));
  const WNDPROC previous = self ? self->server_previous_proc_ : nullptr;
  if (self && message == WM_COMMAND && wparam == kServerKeyCommand) {
    self->key_command_seen_ = true;
    return 1;
  }
  if (self && !self->closing_.load()) {
    if (message == WM_SETFOCUS) {
      self->OnPageFocusChange(true);
    } else if (message == WM_KILLFOCUS) {
      // Focus moving between the page's own windows (frames, embedded objects) is not a blur.
      const HWND to = reinterpret_cast<HWND>(wparam);
      const HWND host = self->hwnd();
      if (!to || !host || (to != host && !::IsChild(host, to))) self->OnPageFocusChange(false);
    }
  }
  if (message == WM_NCDESTROY && self) self->RestoreServerWindow();
  // Without the window object the message still reaches a procedure.
  return previous ? ::CallWindowProcW(previous, window, message, wparam, lparam)
                  : ::DefWindowProcW(window, message, wparam, lparam);
}

void CBrowserWnd::RestoreServerWindow() noexcept {
  const HWND server = std::exchange(server_window_, nullptr);
  if (!server || !::IsWindow(server)) return;
  // The previous procedure goes back before the property that leads to it is removed.
  if (server_previous_proc_ &&
      ::GetWindowLongPtrW(server, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ServerWindowProc)) {
    ::SetWindowLongPtrW(server, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(server_previous_proc_));
  }
  ::RemovePropW(server, kServerWindowProperty);
}

void CBrowserWnd::SaveKeyboardLayout() noexcept {
  if (!site_ || !site_->switch_keyboard_layout()) return;
  SavedLayout& saved = Saved();
  wchar_t name[kLayoutNameChars] = {};
  if (!::GetKeyboardLayoutNameW(name)) return;
  std::lock_guard guard(saved.lock);
  std::memcpy(saved.name, name, sizeof(name));
}

void CBrowserWnd::ReloadKeyboardLayout() noexcept {
  if (!site_ || !site_->switch_keyboard_layout()) return;
  SavedLayout& saved = Saved();
  wchar_t name[kLayoutNameChars] = {};
  {
    std::lock_guard guard(saved.lock);
    std::memcpy(name, saved.name, sizeof(name));
  }
  name[kLayoutNameChars - 1] = 0;
  if (name[0] == 0 || std::wcscmp(name, L"00000404") == 0 || std::wcscmp(name, L"00000409") == 0) {
    return;
  }
  ::LoadKeyboardLayoutW(name, KLF_ACTIVATE | KLF_NOTELLSHELL);
}
