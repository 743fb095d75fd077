// scripted_host.exe: stands in for the engine host in the browser simulator's own tests. It plays
// the host's side of the pipe with a fixed script that sends every synchronous request the host
// can make and reports each answer back to the browser as ViewHostMsg_SearchText text
// ("<request> -> <answer>"), so that a scenario can check the answers exactly. It also parents a
// coloured child window into the tab window it is given, as the host's view does. (Under Wine 8 a
// child window of another process's window cannot draw: its device context has no drawable. On
// Windows the colour shows in the simulator's screenshot.) It exits with code 0 when the browser
// closes the pipe.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/win/command_line.h"
#include "base/win/scoped_handle.h"
#include "base/win/wide.h"
#include "ipc/ipc_message.h"
#include "ipc/ipc_sync_message.h"
#include "ipc/messages/hello_message.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/messages/view_messages.h"
#include "tools/browser_sim/message_fields.h"

namespace {

constexpr DWORD kTimeoutMs = 20000;
constexpr COLORREF kViewColour = RGB(0, 128, 128);

// The host's end of the pipe, read while window messages are pumped (the child window paints).
class HostPipe {
 public:
  explicit HostPipe(const std::string& channel_id)
      : pipe_(::CreateFileW((L"\\\\.\\pipe\\tessel." + base::win::WidenAscii(channel_id)).c_str(),
                            GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr)),
        event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  [[nodiscard]] bool is_open() const { return static_cast<bool>(pipe_); }

  bool Write(const IPC::Message& message) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event_.Get();
    DWORD written = 0;
    if (!::WriteFile(pipe_.Get(), message.data(), static_cast<DWORD>(message.size()), nullptr,
                     &overlapped) &&
        ::GetLastError() != ERROR_IO_PENDING) {
      return false;
    }
    return ::GetOverlappedResult(pipe_.Get(), &overlapped, &written, TRUE) &&
           written == message.size();
  }

  // The next message; null when the pipe closed or nothing came in time.
  std::unique_ptr<IPC::Message> Read() {
    while (true) {
      if (const char* end =
              IPC::Message::FindNext(buffer_.data(), buffer_.data() + buffer_.size())) {
        const int size = static_cast<int>(end - buffer_.data());
        auto message = std::make_unique<IPC::Message>(IPC::Message(buffer_.data(), size));
        buffer_.erase(0, static_cast<std::size_t>(size));
        return message;
      }
      char chunk[4096];
      OVERLAPPED overlapped = {};
      overlapped.hEvent = event_.Get();
      if (!::ReadFile(pipe_.Get(), chunk, sizeof(chunk), nullptr, &overlapped) &&
          ::GetLastError() != ERROR_IO_PENDING) {
        return nullptr;
      }
      if (!PumpUntil(event_.Get())) {
        ::CancelIo(pipe_.Get());
        return nullptr;
      }
      DWORD read = 0;
      if (!::GetOverlappedResult(pipe_.Get(), &overlapped, &read, TRUE) || read == 0) {
        return nullptr;
      }
      buffer_.append(chunk, read);
    }
  }

 private:
  // Dispatches window messages until the event is signalled; false after kTimeoutMs.
  static bool PumpUntil(HANDLE event) {
    const DWORD deadline = ::GetTickCount() + kTimeoutMs;
    while (true) {
      const DWORD now = ::GetTickCount();
      if (static_cast<LONG>(deadline - now) <= 0) return false;
      const DWORD result =
          ::MsgWaitForMultipleObjects(1, &event, FALSE, deadline - now, QS_ALLINPUT);
      if (result == WAIT_OBJECT_0) return true;
      MSG msg;
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
  }

  base::win::ScopedFileHandle pipe_;
  base::win::ScopedHandle event_;
  std::string buffer_;
};

class Script {
 public:
  explicit Script(HostPipe* pipe) : pipe_(pipe) {}

  bool Run();

 private:
  void Report(const std::string& text) {
    pipe_->Write(ViewHostMsg_SearchText(IPC::MSG_ROUTING_NONE, browser_sim::FromUtf8(text)));
  }

  // The reply values of a reply, as "a | b"; "error" for a reply with the error flag.
  static std::string Answer(const IPC::Message& reply) {
    if (reply.is_reply_error()) return "error";
    const browser_sim::MessageFields fields = browser_sim::DecodeFields(reply);
    if (!fields.decoded) return "unreadable";
    std::string text;
    for (const auto& [path, value] : fields.values) {
      if (path.empty() || path[0] < '1' || path[0] > '9') continue;
      if (!text.empty()) text += " | ";
      text += value;
    }
    return text;
  }

  // Sends a request and waits for its reply, keeping other messages for later. Null when none.
  std::unique_ptr<IPC::Message> Ask(IPC::SyncMessage& request) {
    const int id = request.id();
    if (!pipe_->Write(request)) return nullptr;
    while (std::unique_ptr<IPC::Message> message = pipe_->Read()) {
      if (IPC::SyncMessage::IsMessageReplyTo(*message, id)) return message;
      later_.push_back(std::move(message));
    }
    return nullptr;
  }

  // Asks and reports "<label> -> <answer>".
  std::unique_ptr<IPC::Message> AskAndReport(IPC::SyncMessage& request, const std::string& label) {
    std::unique_ptr<IPC::Message> reply = Ask(request);
    Report(label + " -> " + (reply ? Answer(*reply) : "no reply"));
    return reply;
  }

  // The next message of the given type from the browser (others are passed over).
  std::unique_ptr<IPC::Message> WaitFor(std::uint32_t type) {
    while (true) {
      std::unique_ptr<IPC::Message> message;
      if (!later_.empty()) {
        message = std::move(later_.front());
        later_.pop_front();
      } else {
        message = pipe_->Read();
      }
      if (!message || message->type() == type) return message;
    }
  }

  HostPipe* pipe_;
  std::deque<std::unique_ptr<IPC::Message>> later_;
};

HWND CreateViewWindow(HWND parent) {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = ::DefWindowProcW;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.hbrBackground = ::CreateSolidBrush(kViewColour);
  window_class.lpszClassName = L"ScriptedHostView";
  ::RegisterClassW(&window_class);
  RECT client = {};
  ::GetClientRect(parent, &client);
  return ::CreateWindowExW(0, L"ScriptedHostView", L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                           client.bottom, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

bool SameRect(const IPC::Message& reply, HWND window) {
  ViewHostMsg_GetWindowRect::ReplyParam values;
  RECT rect = {};
  if (!ViewHostMsg_GetWindowRect::ReadReplyParam(reply, &values) ||
      !::GetWindowRect(window, &rect)) {
    return false;
  }
  return std::get<0>(values) ==
         gfx::Rect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

bool Script::Run() {
  if (!pipe_->Write(IPC::HelloMessage(static_cast<std::int32_t>(::GetCurrentProcessId())))) {
    return false;
  }
  const std::unique_ptr<IPC::Message> hello = pipe_->Read();
  if (!hello || hello->type() != IPC::HelloMessage::ID) return false;

  // Requests about the browser as a whole.
  base::FilePath path;
  std::string text;
  bool flag = false;
  bool flag2 = false;
  std::int32_t number = 0;
  std::int64_t cookie = 0;
  gfx::Rect rect;
  const GURL h("http://h.com/");
  ViewHostMsg_GetProfilePath profile(path);
  AskAndReport(profile, "ViewHostMsg_GetProfilePath");
  ViewHostMsg_GetCookies network_cookies(h, h, true, text);
  AskAndReport(network_cookies, "ViewHostMsg_GetCookies(network)");
  ViewHostMsg_GetCookies script_cookies(h, h, false, text);
  AskAndReport(script_cookies, "ViewHostMsg_GetCookies(script)");
  pipe_->Write(ViewHostMsg_SetCookie(h, h, true, "new=1; Path=/"));
  pipe_->Write(ViewHostMsg_SetCookie(h, h, false, "sneaky=1; HttpOnly"));  // refused: script
  ViewHostMsg_GetCookies after_set(h, h, true, text);
  AskAndReport(after_set, "ViewHostMsg_GetCookies(after setting)");
  ViewHostMsg_QueryVisitedLink seen(GURL("http://h.com/seen"), flag);
  AskAndReport(seen, "ViewHostMsg_QueryVisitedLink(seen)");
  ViewHostMsg_QueryVisitedLink other(GURL("http://h.com/other"), flag);
  AskAndReport(other, "ViewHostMsg_QueryVisitedLink(other)");
  ViewHostMsg_QueryEngine engine(h, number);
  AskAndReport(engine, "ViewHostMsg_QueryEngine");
  IPC::SyncMessage unknown(IPC::MSG_ROUTING_NONE, 0x20999, IPC::Message::PRIORITY_NORMAL, nullptr);
  AskAndReport(unknown, "an unknown request");

  // A view in the tab the browser creates.
  const std::unique_ptr<IPC::Message> create = WaitFor(ViewMsg_CreateView::ID);
  ViewMsg_CreateView::Param create_params;
  if (!create || !ViewMsg_CreateView::Read(*create, &create_params)) return false;
  const ViewMsg_CreateView_Params& params = std::get<0>(create_params);
  const std::int32_t view = params.routing_id;
  const HWND tab = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(params.parent_window));
  CreateViewWindow(tab);
  pipe_->Write(ViewHostMsg_RenderViewReady(view));

  ViewHostMsg_GetWindowRect window_rect(view, static_cast<std::int32_t>(params.parent_window),
                                        rect);
  std::unique_ptr<IPC::Message> reply = Ask(window_rect);
  Report(std::string("ViewHostMsg_GetWindowRect -> ") +
         (reply && SameRect(*reply, tab) ? "the tab window's rectangle" : "another rectangle"));
  ViewHostMsg_GetRootWindowRect root_rect(view, static_cast<std::int32_t>(params.parent_window),
                                          rect);
  reply = Ask(root_rect);
  Report(std::string("ViewHostMsg_GetRootWindowRect -> ") +
         (reply && SameRect(*reply, ::GetAncestor(tab, GA_ROOT)) ? "the frame window's rectangle"
                                                                 : "another rectangle"));
  ViewHostMsg_QueryState fresh(view, flag, flag2);
  AskAndReport(fresh, "ViewHostMsg_QueryState(fresh)");
  ViewHostMsg_FrameNavigate_Params page;
  page.url = GURL("http://h.com/one");
  page.page_id = 1;
  pipe_->Write(ViewHostMsg_FrameNavigate(view, page));
  page.url = GURL("http://h.com/two");
  page.page_id = 2;
  pipe_->Write(ViewHostMsg_FrameNavigate(view, page));
  ViewHostMsg_QueryState two_pages(view, flag, flag2);
  AskAndReport(two_pages, "ViewHostMsg_QueryState(two pages)");
  ViewHostMsg_QueryVisitedLink committed(GURL("http://h.com/two"), flag);
  AskAndReport(committed, "ViewHostMsg_QueryVisitedLink(committed)");
  ViewHostMsg_QueryState no_view(-1, flag, flag2);
  AskAndReport(no_view, "ViewHostMsg_QueryState(no view)");

  // A page opens a window: the browser gives it a routing id, then a tab when it is shown.
  ViewHostMsg_CreateWindow_Params window;
  window.opener_id = view;
  window.creation_cookie = params.creation_cookie;
  ViewHostMsg_CreateWindow create_window(window, number, cookie);
  reply = AskAndReport(create_window, "ViewHostMsg_CreateWindow");
  ViewHostMsg_CreateWindow::ReplyParam opened;
  if (!reply || !ViewHostMsg_CreateWindow::ReadReplyParam(*reply, &opened)) return false;
  const std::int32_t opened_view = std::get<0>(opened);
  Report(std::string("the new window's cookie is ") +
         (std::get<1>(opened) != params.creation_cookie ? "its own" : "the opener's"));
  pipe_->Write(
      ViewHostMsg_ShowView(view, opened_view, WindowOpenDisposition{3}, gfx::Rect(), true));
  const std::unique_ptr<IPC::Message> attach = WaitFor(ViewMsg_AttachToParent::ID);
  ViewMsg_AttachToParent::Param attach_params;
  if (!attach || !ViewMsg_AttachToParent::Read(*attach, &attach_params)) return false;
  const HWND opened_tab =
      reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::get<0>(attach_params)));
  Report("ViewMsg_AttachToParent(" + std::to_string(attach->routing_id()) + ") -> " +
         (::IsWindow(opened_tab) && opened_tab != tab ? "a new tab window" : "no new window"));
  pipe_->Write(ViewHostMsg_Close(opened_view));
  const std::unique_ptr<IPC::Message> close = WaitFor(ViewMsg_CloseView::ID);
  Report("ViewHostMsg_Close -> ViewMsg_CloseView(" +
         (close ? std::to_string(close->routing_id()) : std::string("none")) + ")");

  // Once the browser refuses new windows (it says so by setting the focus), the answer is -2.
  if (!WaitFor(ViewMsg_SetFocus::ID)) return false;
  ViewHostMsg_CreateWindow refused(window, number, cookie);
  AskAndReport(refused, "ViewHostMsg_CreateWindow(refused)");

  // Until the browser goes away.
  while (pipe_->Read()) {
  }
  return true;
}

}  // namespace

int main() {
  base::win::InitCommandLineForCurrentProcess();
  HostPipe pipe(base::CommandLine::ForCurrentProcess()->GetSwitchValueNarrow("channel"));
  if (!pipe.is_open()) return 2;
  Script script(&pipe);
  return script.Run() ? 0 : 3;
}
