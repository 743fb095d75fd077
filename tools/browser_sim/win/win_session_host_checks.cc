// The WinSessionDriver's look at the host from outside its pipe: the windows it puts in the tabs,
// the stand-in control's log file and test channel, keys and window messages posted from this
// process, and the host's process figures.
#include <windows.h>
// winternl.h needs windows.h first.
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/win/scoped_handle.h"
#include "base/win/system_information.h"
#include "base/win/wide.h"
#include "channel/protocol.h"
#include "channel/standin_channel.h"
#include "tools/browser_sim/message_fields.h"
#include "tools/browser_sim/win/handle_census.h"
#include "tools/browser_sim/win/win_session_driver.h"

namespace browser_sim {
namespace {

std::string Narrow(const wchar_t* text, int length) {
  return ToUtf8(base::win::ToUtf16(std::wstring(text, static_cast<std::size_t>(length))));
}

ChildWindow Describe(HWND window) {
  ChildWindow child;
  child.handle = reinterpret_cast<std::uintptr_t>(window);
  wchar_t text[256];
  child.class_name = Narrow(text, ::GetClassNameW(window, text, 256));
  child.title = Narrow(text, ::GetWindowTextW(window, text, 256));
  RECT rect = {};
  ::GetWindowRect(window, &rect);
  child.width = rect.right - rect.left;
  child.height = rect.bottom - rect.top;
  child.visible = ::IsWindowVisible(window) != FALSE;
  child.browser_ptr = reinterpret_cast<std::uintptr_t>(::GetPropW(window, L"BROWSER_PTR"));
  return child;
}

// The window keys go to: the deepest first child under the tab's first child (the control's
// innermost window inside the hosting window).
HWND InnermostWindow(HWND tab) {
  HWND window = ::GetWindow(tab, GW_CHILD);
  if (!window) return nullptr;
  while (const HWND child = ::GetWindow(window, GW_CHILD)) window = child;
  return window;
}

// The host's top-level (or message-only) window "main" of class "Container".
HWND FindMainWindow(DWORD host_pid) {
  for (const HWND parent : {HWND(nullptr), HWND_MESSAGE}) {
    HWND window = nullptr;
    while ((window = ::FindWindowExW(parent, window, L"Container", L"main")) != nullptr) {
      DWORD pid = 0;
      ::GetWindowThreadProcessId(window, &pid);
      if (pid == host_pid) return window;
    }
  }
  return nullptr;
}

using base::win::kSystemProcessInformation;
using base::win::QuerySystemInformation;

// The process's committed private memory, by walking its address space: what Windows counts as
// private bytes. (Wine's own counter for it also counts the Unix side of the process, its C
// library's arenas among them, and moves by megabytes from one moment to the next.)
std::int64_t CommittedPrivateBytesOf(DWORD pid) {
  const base::win::ScopedHandle process(
      ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process) return -1;
  std::int64_t bytes = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* address = nullptr;
       ::VirtualQueryEx(process.Get(), address, &region, sizeof(region)) == sizeof(region);) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
      bytes += static_cast<std::int64_t>(region.RegionSize);
    }
    const char* const next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return bytes;
}

}  // namespace

std::vector<ChildWindow> WinSessionDriver::TabChildWindows(std::int32_t routing_id) {
  std::vector<ChildWindow> children;
  const HWND tab = frame_->TabWindow(routing_id);
  if (!tab) return children;
  for (HWND child = ::GetWindow(tab, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(Describe(child));
  }
  return children;
}

std::vector<SessionDriver::ControlLogLine> WinSessionDriver::ReadControlLog() {
  std::vector<ControlLogLine> lines;
  if (options_.control_log.empty()) return lines;
  std::string text;
  {
    const base::win::ScopedFileHandle file(
        ::CreateFileW(options_.control_log.c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return lines;
    LARGE_INTEGER offset;
    offset.QuadPart = static_cast<LONGLONG>(control_log_offset_);
    if (::SetFilePointerEx(file.Get(), offset, nullptr, FILE_BEGIN)) {
      char buffer[64 * 1024];
      DWORD read = 0;
      while (::ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        text.append(buffer, read);
      }
    }
  }
  control_log_offset_ += text.size();
  text = control_log_partial_ + text;
  std::size_t start = 0;
  for (std::size_t newline; (newline = text.find('\n', start)) != std::string::npos;
       start = newline + 1) {
    ControlLogLine line;
    line.text = text.substr(start, newline - start);
    const std::size_t stamp = line.text.rfind("\tqpc=");
    if (stamp != std::string::npos) {
      line.t_ms = clock_->MsOfCounter(std::strtoll(line.text.c_str() + stamp + 5, nullptr, 10));
    }
    lines.push_back(std::move(line));
  }
  control_log_partial_ = text.substr(start);
  return lines;
}

namespace {

// Posts input to target with Ctrl, Shift and Alt held as asked: the host's loop reads the
// modifiers with GetKeyState on the control's thread, so that thread's input is attached to this
// one and the key state set here is the one it reads. The modifiers stay held until the control's
// thread has taken the posted messages.
template <class Post>
bool PostWithModifiersHeld(HWND target, bool ctrl, bool shift, bool alt, Post post) {
  const DWORD own_thread = ::GetCurrentThreadId();
  const DWORD target_thread = ::GetWindowThreadProcessId(target, nullptr);
  const bool attached = ::AttachThreadInput(own_thread, target_thread, TRUE) != FALSE;
  BYTE saved[256] = {};
  ::GetKeyboardState(saved);
  BYTE held[256];
  std::memcpy(held, saved, sizeof(held));
  held[VK_CONTROL] = held[VK_LCONTROL] = ctrl ? 0x80 : 0;
  held[VK_SHIFT] = held[VK_LSHIFT] = shift ? 0x80 : 0;
  held[VK_MENU] = held[VK_LMENU] = alt ? 0x80 : 0;
  ::SetKeyboardState(held);
  const bool posted = post();
  ::Sleep(300);
  ::SetKeyboardState(saved);
  if (attached) ::AttachThreadInput(own_thread, target_thread, FALSE);
  return posted;
}

}  // namespace

bool WinSessionDriver::PressKey(std::int32_t routing_id, unsigned key, bool ctrl, bool shift,
                                bool alt) {
  const HWND tab = frame_->TabWindow(routing_id);
  const HWND target = tab ? InnermostWindow(tab) : nullptr;
  if (!target) return false;
  const UINT scan = ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  const LPARAM down = 1 | static_cast<LPARAM>(scan) << 16 | (alt ? LPARAM{1} << 29 : 0);
  const LPARAM up = down | LPARAM{1} << 30 | LPARAM{1} << 31;
  return PostWithModifiersHeld(target, ctrl, shift, alt, [&] {
    return ::PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, down) &&
           ::PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, key, up);
  });
}

bool WinSessionDriver::Click(std::int32_t routing_id, unsigned button, int x, int y, bool ctrl,
                             bool shift, bool alt) {
  static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
  static constexpr WPARAM kHeld[] = {MK_LBUTTON, MK_MBUTTON, MK_RBUTTON};
  if (button > 2) return false;
  const HWND tab = frame_->TabWindow(routing_id);
  const HWND target = tab ? InnermostWindow(tab) : nullptr;
  if (!target) return false;
  const WPARAM keys = (ctrl ? MK_CONTROL : 0) | (shift ? MK_SHIFT : 0);
  const LPARAM point = MAKELPARAM(x, y);
  return PostWithModifiersHeld(target, ctrl, shift, alt, [&] {
    return ::PostMessageW(target, WM_MOUSEMOVE, keys, point) &&
           ::PostMessageW(target, kDown[button], keys | kHeld[button], point) &&
           ::PostMessageW(target, kDown[button] + 1, keys, point);
  });
}

bool WinSessionDriver::FocusBrowserWindow() {
  const HWND frame = frame_ ? frame_->hwnd() : nullptr;
  if (!frame) return false;
  // The page's window may be on the host's thread: with its input attached to this thread's, the
  // focus moves across, as a click into the browser's own controls moves it.
  const HWND focused = [] {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return ::GetGUIThreadInfo(0, &info) ? info.hwndFocus : nullptr;
  }();
  const DWORD own_thread = ::GetCurrentThreadId();
  const DWORD focus_thread = focused ? ::GetWindowThreadProcessId(focused, nullptr) : 0;
  const bool attach = focus_thread != 0 && focus_thread != own_thread;
  const bool attached = attach && ::AttachThreadInput(own_thread, focus_thread, TRUE) != FALSE;
  ::SetForegroundWindow(frame);
  ::SetActiveWindow(frame);
  ::SetFocus(frame);
  const bool done = ::GetFocus() == frame;
  if (attached) ::AttachThreadInput(own_thread, focus_thread, FALSE);
  return done;
}

std::optional<std::string> WinSessionDriver::ControlRequest(std::int32_t routing_id,
                                                            const std::vector<std::string>& fields,
                                                            std::string* error) {
  if (!host_) {
    *error = "the host was not started";
    return std::nullopt;
  }
  if (!standin_) {
    std::optional<standin::StandinChannel> channel =
        standin::StandinChannel::Connect(host_->pid(), 5000);
    if (!channel) {
      *error = "the host has no stand-in control to ask";
      return std::nullopt;
    }
    standin_ = std::make_unique<standin::StandinChannel>(std::move(*channel));
  }
  const HWND tab = frame_->TabWindow(routing_id);
  const std::optional<standin::ChannelReply> list = standin_->Call({"list"});
  if (!list || !list->ok) {
    *error = "the stand-in's channel does not answer";
    return std::nullopt;
  }
  // "<id>\t<state fields>" a line; the control whose "Shell Embedding" window is in the tab.
  std::string id;
  std::size_t start = 0;
  const std::string& lines = list->payload;
  while (start <= lines.size() && id.empty()) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    const std::string line = lines.substr(start, end - start);
    const std::size_t at = line.find("\tembedding=");
    if (at != std::string::npos) {
      const auto embedding = reinterpret_cast<HWND>(
          static_cast<std::uintptr_t>(std::strtoull(line.c_str() + at + 11, nullptr, 16)));
      if (tab && embedding && ::IsChild(tab, embedding)) id = line.substr(0, line.find('\t'));
    }
    start = end + 1;
  }
  if (id.empty()) {
    *error = "no stand-in control lives in tab " + std::to_string(routing_id);
    return std::nullopt;
  }
  std::vector<std::string> request = fields;
  request.insert(request.begin() + 1, id);
  const std::optional<standin::ChannelReply> reply = standin_->Call(request);
  if (!reply || !reply->ok) {
    *error = reply ? "the stand-in refused: " + reply->payload : "the stand-in's channel broke";
    return std::nullopt;
  }
  return reply->payload;
}

bool WinSessionDriver::PostToHostWindow(bool main_window, std::int32_t routing_id,
                                        std::uint32_t message, std::uint64_t wparam,
                                        std::int64_t lparam) {
  HWND window = nullptr;
  if (main_window) {
    if (host_) window = FindMainWindow(host_->pid());
  } else if (const HWND tab = frame_->TabWindow(routing_id)) {
    window = ::GetWindow(tab, GW_CHILD);
  }
  return window &&
         ::PostMessageW(window, message, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam));
}

HostFigures WinSessionDriver::MeasureHost() {
  HostFigures figures;
  if (!host_) return figures;
  const DWORD pid = host_->pid();
  const std::vector<unsigned char> buffer = QuerySystemInformation(kSystemProcessInformation);
  for (std::size_t offset = 0; offset + sizeof(SYSTEM_PROCESS_INFORMATION) <= buffer.size();) {
    const auto* process =
        reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(buffer.data() + offset);
    if (reinterpret_cast<std::uintptr_t>(process->UniqueProcessId) == pid) {
      figures.threads = process->NumberOfThreads;
      figures.private_bytes =
          static_cast<std::int64_t>(process->VirtualMemoryCounters.PagefileUsage);
      break;
    }
    if (process->NextEntryOffset == 0) break;
    offset += process->NextEntryOffset;
  }
  // (Wine leaves a process's handle count empty in some answers: the census counts the system
  // handle table.)
  const HandleCensus census = TakeHandleCensus(pid);
  figures.handles = census.total;
  figures.handle_types = census.by_type;
  figures.committed_private_bytes = CommittedPrivateBytesOf(pid);
  if (!standin_) {
    if (std::optional<standin::StandinChannel> channel = standin::StandinChannel::Connect(pid, 0)) {
      standin_ = std::make_unique<standin::StandinChannel>(std::move(*channel));
    }
  }
  if (standin_) {
    const std::optional<standin::ChannelReply> reply = standin_->Call({"heap"});
    if (reply && reply->ok) figures.heap_bytes = std::strtoll(reply->payload.c_str(), nullptr, 10);
    const std::optional<standin::ChannelReply> sockets = standin_->Call({"sockets"});
    if (sockets && sockets->ok) {
      figures.socket_handles = std::strtoll(sockets->payload.c_str(), nullptr, 10);
    }
  }
  return figures;
}

}  // namespace browser_sim
