/*
 * Builds the Win32 frame window and its child tab windows, and routes their messages. Both window
 * procedures find the FrameWindow through the create parameter, which they save in GWLP_USERDATA
 * at WM_NCCREATE. Each tab window carries its routing id in a window property. tabs_, order_ and
 * shown_ decide which tab LayoutTabs shows. Closed tabs wait hidden in closed_ until
 * RemoveAllTabs, and TabProc passes the host's messages to the handler.
 */
#include "tools/browser_sim/win/frame_window.h"

namespace browser_sim {
namespace {

constexpr wchar_t kFrameClass[] = L"TesselBrowserSimFrame";
constexpr wchar_t kTabClass[] = L"TesselBrowserSimTab";
// The tab window keeps its routing id here.
constexpr wchar_t kRoutingProperty[] = L"TesselBrowserSimRouting";

// The static makes registration run once per process, and later calls return the first result
// whatever procedures they pass. The tab class copies the frame class and changes only its
// procedure, background and name.
bool RegisterClasses(HINSTANCE instance, WNDPROC frame_proc, WNDPROC tab_proc) {
  static const bool registered = [&] {
    WNDCLASSEXW frame = {};
    frame.cbSize = sizeof(frame);
    frame.lpfnWndProc = frame_proc;
    frame.hInstance = instance;
    frame.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    frame.lpszClassName = kFrameClass;
    WNDCLASSEXW tab = frame;
    tab.lpfnWndProc = tab_proc;
    tab.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    tab.lpszClassName = kTabClass;
    return ::RegisterClassExW(&frame) != 0 && ::RegisterClassExW(&tab) != 0;
  }();
  return registered;
}

// Messages the engine host sends to a tab window: its own notifications (0x9081 when its hosting
// window exists, 0x9400 after failures of its control thread), the keys and mouse buttons it
// forwards to the browser, and the creation and destruction of its child window.
bool IsFromTheHost(UINT message) {
  return message >= WM_USER || message == WM_APPCOMMAND || message == WM_PARENTNOTIFY ||
         (message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_RBUTTONDOWN ||
         message == WM_RBUTTONUP || message == WM_MOUSEWHEEL;
}

}  // namespace

std::unique_ptr<FrameWindow> FrameWindow::Create(const std::wstring& title,
                                                 MessageHandler handler) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  if (!RegisterClasses(instance, &FrameProc, &TabProc)) return nullptr;
  std::unique_ptr<FrameWindow> frame(new FrameWindow());
  frame->handler_ = std::move(handler);
  // The object's address is the create parameter, so FrameProc binds it at WM_NCCREATE, before
  // CreateWindowExW returns.
  frame->hwnd_ =
      ::CreateWindowExW(0, kFrameClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                        kWidth, kHeight, nullptr, nullptr, instance, frame.get());
  // On failure the unique_ptr deletes the object; hwnd_ is null, so the destructor destroys
  // nothing.
  if (!frame->hwnd_) return nullptr;
  ::ShowWindow(frame->hwnd_, SW_SHOWNORMAL);
  ::UpdateWindow(frame->hwnd_);
  return frame;
}

FrameWindow::~FrameWindow() {
  handler_ = nullptr;  // whatever it reports to may be gone already
  // USERDATA is cleared first, so FrameProc finds no object while the window and its tab children
  // are destroyed. With handler_ empty, TabProc reports nothing either.
  if (hwnd_) {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
}

HWND FrameWindow::AddTab(std::int32_t routing_id) {
  // The tab starts hidden and without a size; LayoutTabs gives it the area under the strip and
  // shows it as the new shown_.
  const HWND tab = ::CreateWindowExW(0, kTabClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, kStripHeight,
                                     0, 0, hwnd_, nullptr, ::GetModuleHandleW(nullptr), this);
  if (!tab) return nullptr;
  ::SetPropW(tab, kRoutingProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(routing_id)));
  tabs_[routing_id] = tab;
  order_.push_back(routing_id);
  shown_ = routing_id;
  LayoutTabs();
  return tab;
}

HWND FrameWindow::TabWindow(std::int32_t routing_id) const {
  if (const auto it = tabs_.find(routing_id); it != tabs_.end()) return it->second;
  // Closed tabs have no map entry, so they are found by their property.
  for (const HWND tab : closed_) {
    if (static_cast<std::int32_t>(reinterpret_cast<INT_PTR>(::GetPropW(tab, kRoutingProperty))) ==
        routing_id) {
      return tab;
    }
  }
  return nullptr;
}

void FrameWindow::ResizeTab(std::int32_t routing_id, int width, int height) {
  const auto it = tabs_.find(routing_id);
  // Only open tabs can be resized, and the size holds only until the next LayoutTabs refills the
  // area under the strip.
  if (it == tabs_.end()) return;
  ::SetWindowPos(it->second, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void FrameWindow::CloseTab(std::int32_t routing_id) {
  const auto it = tabs_.find(routing_id);
  if (it == tabs_.end()) return;
  ::ShowWindow(it->second, SW_HIDE);
  closed_.push_back(it->second);
  tabs_.erase(it);
  titles_.erase(routing_id);
  std::erase(order_, routing_id);
  // The newest remaining tab is shown; 0 means none is.
  shown_ = order_.empty() ? 0 : order_.back();
  LayoutTabs();
}

void FrameWindow::RemoveAllTabs() {
  // Destroying a tab window removes its routing property at WM_NCDESTROY in TabProc.
  for (const auto& [routing_id, tab] : tabs_) ::DestroyWindow(tab);
  for (const HWND tab : closed_) ::DestroyWindow(tab);
  tabs_.clear();
  closed_.clear();
  order_.clear();
  shown_ = 0;
  LayoutTabs();
}

// Every open tab gets the client area below the strip; a client 700 high gives tabs 672 high at y
// 28. Only shown_ is visible. The whole frame is invalidated so the strip repaints.
void FrameWindow::LayoutTabs() {
  RECT client = {};
  ::GetClientRect(hwnd_, &client);
  for (const auto& [routing_id, tab] : tabs_) {
    ::SetWindowPos(tab, nullptr, 0, kStripHeight, client.right, client.bottom - kStripHeight,
                   SWP_NOZORDER | (routing_id == shown_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void FrameWindow::SetTabTitle(std::int32_t routing_id, std::wstring title) {
  titles_[routing_id] = std::move(title);
  RECT strip = {};
  ::GetClientRect(hwnd_, &strip);
  // Only the strip repaints. A title stored for an id without an open tab is never drawn.
  strip.bottom = kStripHeight;
  ::InvalidateRect(hwnd_, &strip, TRUE);
}

void FrameWindow::PaintStrip(HDC dc) const {
  ::SetBkMode(dc, TRANSPARENT);
  int x = 4;
  if (tabs_.empty()) {
    static constexpr wchar_t kNoTabs[] = L"No tabs yet";
    ::TextOutW(dc, x, 6, kNoTabs, static_cast<int>(wcslen(kNoTabs)));
    return;
  }
  // Labels follow tabs_, which orders them by routing id rather than by opening. Boxes are 200
  // wide and start every 204 pixels from x 4, white for the shown tab and light grey for the
  // others.
  for (const auto& [routing_id, tab] : tabs_) {
    const auto titled = titles_.find(routing_id);
    const std::wstring label = titled != titles_.end() && !titled->second.empty()
                                   ? titled->second
                                   : L"Tab " + std::to_wstring(routing_id);
    RECT box = {x, 3, x + 200, kStripHeight};
    ::FillRect(
        dc, &box,
        static_cast<HBRUSH>(::GetStockObject(routing_id == shown_ ? WHITE_BRUSH : LTGRAY_BRUSH)));
    ::DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &box,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    x += 204;
  }
}

LRESULT CALLBACK FrameWindow::FrameProc(HWND hwnd, UINT message, WPARAM wparam,
                                        LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Messages that arrive before WM_NCCREATE find no object and go straight to DefWindowProcW.
  auto* self = reinterpret_cast<FrameWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self) {
    switch (message) {
      case WM_SIZE:
        self->LayoutTabs();
        return 0;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(hwnd, &paint);
        self->PaintStrip(dc);
        ::EndPaint(hwnd, &paint);
        return 0;
      }
      case WM_CLOSE:
        return 0;  // the session decides when the browser goes away
      default:
        break;
    }
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK FrameWindow::TabProc(HWND hwnd, UINT message, WPARAM wparam,
                                      LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* frame = reinterpret_cast<FrameWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  const auto routing_id =
      static_cast<std::int32_t>(reinterpret_cast<INT_PTR>(::GetPropW(hwnd, kRoutingProperty)));
  // Tab painting is done here and never reported to the handler.
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(hwnd, &paint);
    RECT client = {};
    ::GetClientRect(hwnd, &client);
    const std::wstring text =
        L"Tab " + std::to_wstring(routing_id) + L": the engine host's view is parented here";
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::EndPaint(hwnd, &paint);
    return 0;
  }
  if (message == WM_NCDESTROY) ::RemovePropW(hwnd, kRoutingProperty);
  // Only messages with a non-zero routing id that pass IsFromTheHost reach the handler, and every
  // message still goes on to DefWindowProcW.
  if (frame && frame->handler_ && routing_id != 0 && IsFromTheHost(message)) {
    frame->handler_(routing_id, message, wparam, lparam);
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace browser_sim
