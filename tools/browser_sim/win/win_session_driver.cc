/*
 * Carries out a session's requests on Windows: it starts the host with a new SimChannel pipe,
 * relays pipe events and host exit to session_, and maps tab requests onto the FrameWindow. Host
 * exit is reported at most once per start, whichever of the pipe error and the process watch comes
 * first. Timers are posted to loop_ and checked against the alive flag, which the destructor
 * clears. The same file also provides the session clock and channel ids that StartHost and the
 * benchmark share.
 */
#include "tools/browser_sim/win/win_session_driver.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

#include "base/win/scoped_handle.h"
#include "base/win/wide.h"
#include "channel/standin_channel.h"
#include "tools/browser_sim/message_fields.h"
#include "tools/browser_sim/win/screenshot.h"

namespace browser_sim {
namespace {

gfx::Rect RectOf(HWND window) {
  RECT rect = {};
  if (!window || !::GetWindowRect(window, &rect)) return gfx::Rect();
  return gfx::Rect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

HWND WindowOf(std::uint32_t handle) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

}  // namespace

// The frequency and the starting counter are read once, so every later reading is measured from
// construction.
SessionClock::SessionClock() noexcept {
  ::QueryPerformanceFrequency(&frequency_);
  ::QueryPerformanceCounter(&start_);
}

double SessionClock::NowMs() const noexcept {
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  // This converts counter ticks to milliseconds. For example, at a frequency of 10,000,000 with
  // 25,000,000 ticks since the start, 25,000,000 * 1000 / 10,000,000 = 2500.0 ms.
  return static_cast<double>(now.QuadPart - start_.QuadPart) * 1000.0 /
         static_cast<double>(frequency_.QuadPart);
}

// Puts a raw QueryPerformanceCounter value taken elsewhere on this clock's scale; a counter from
// before construction gives a negative time.
double SessionClock::MsOfCounter(std::int64_t counter) const noexcept {
  return static_cast<double>(counter - start_.QuadPart) * 1000.0 /
         static_cast<double>(frequency_.QuadPart);
}

std::string NewChannelId() {
  static std::atomic<int> counter{0};
  // The id is the process id plus a process-wide atomic counter, so each call in the process gives
  // a new id, such as 4120.1 and then 4120.2 in process 4120.
  return std::to_string(::GetCurrentProcessId()) + "." + std::to_string(++counter);
}

WinSessionDriver::WinSessionDriver(Options options, base::MessageLoop* loop, FrameWindow* frame,
                                   const SessionClock* clock)
    : options_(std::move(options)), loop_(loop), frame_(frame), clock_(clock) {}

WinSessionDriver::~WinSessionDriver() {
  *alive_ = false;
  host_watcher_.StopWatch();
  channel_.reset();
}

std::int64_t WinSessionDriver::WallClockSeconds() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  const std::int64_t ticks =
      static_cast<std::int64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
  constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
  // FILETIME counts 100 ns ticks since 1601; subtracting the 1970 offset and dividing by
  // 10,000,000 gives whole Unix seconds.
  return (ticks - kTicksFrom1601To1970) / 10000000;
}

std::optional<std::wstring> WinSessionDriver::HostProgramToRun() {
  // With no copy folder the host runs in place. Otherwise it is copied fresh on every start, and
  // an older debug.log there is deleted so that the log read later belongs to this host.
  if (options_.host_copy_directory.empty()) return options_.host_program;
  const std::wstring copy = options_.host_copy_directory + L"\\tessel_iehost.exe";
  ::CreateDirectoryW(options_.host_copy_directory.c_str(), nullptr);
  ::DeleteFileW((options_.host_copy_directory + L"\\debug.log").c_str());
  if (!::CopyFileW(options_.host_program.c_str(), copy.c_str(), FALSE)) return std::nullopt;
  return copy;
}

std::optional<HostStart> WinSessionDriver::StartHost(std::string_view extra_arguments,
                                                     bool cache_removal) {
  // Only one host can run at a time: while host_ is set, another start gives nothing.
  if (host_) return std::nullopt;
  standin_.reset();
  const std::optional<std::wstring> program = HostProgramToRun();
  if (!program) return std::nullopt;
  HostStart start;
  start.browser_pid = ::GetCurrentProcessId();
  std::wstring arguments;
  // Cache-removal mode runs the host with no pipe and no --channel argument, leaving channel_id
  // empty.
  if (!cache_removal) {
    start.channel_id = NewChannelId();
    SimChannel::Delegate* delegate = this;
    channel_ =
        std::make_unique<SimChannel>(delegate, loop_, [clock = clock_] { return clock->NowMs(); });
    if (!channel_->Open(start.channel_id)) return std::nullopt;
    arguments = L"--channel=" + base::win::WidenAscii(start.channel_id);
  }
  const std::wstring extra = base::win::ToWide(FromUtf8(extra_arguments));
  // Extra arguments follow --channel after one space, or stand alone when there is no channel
  // argument.
  if (!extra.empty()) arguments += (arguments.empty() ? L"" : L" ") + extra;
  if (!options_.control_log.empty()) {
    // The host inherits the variable: its stand-in control logs every call to this file.
    ::DeleteFileW(options_.control_log.c_str());
    ::SetEnvironmentVariableW(L"TESSEL_STANDIN_LOG", options_.control_log.c_str());
    // Reading of the freshly deleted control log starts over at its beginning for this host.
    control_log_offset_ = 0;
    control_log_partial_.clear();
  }
  start.started_ms = clock_->NowMs();
  // The flag is cleared before the process starts, so even an immediate exit of this host is
  // reported.
  host_exit_reported_ = false;
  host_ = HostProcess::Start(*program, arguments);
  if (!host_) return std::nullopt;
  base::EventWatcher::Delegate* watcher_delegate = this;
  if (!host_watcher_.Watch(host_->handle(), watcher_delegate)) return std::nullopt;
  start.pid = host_->pid();
  start.command_line = ToUtf8(base::win::ToUtf16(host_->command_line()));
  return start;
}

bool WinSessionDriver::Send(std::unique_ptr<IPC::Message> message) {
  // Returns false when no host was started with a pipe, or when the pipe is not open.
  return channel_ && channel_->Send(std::move(message));
}

void WinSessionDriver::ClosePipe() {
  if (channel_) channel_->Close();
}

void WinSessionDriver::TerminateHost() {
  if (host_) host_->Terminate();
}

std::string WinSessionDriver::ReadHostDebugLog() { return host_ ? host_->ReadDebugLog() : ""; }

std::optional<std::uint32_t> WinSessionDriver::CreateTabWindow(std::int32_t routing_id) {
  const HWND tab = frame_->AddTab(routing_id);
  if (!tab) return std::nullopt;
  // Window handles fit 32 bits, which is how the protocol carries them.
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(tab));
}

void WinSessionDriver::ResizeTabWindow(std::int32_t routing_id, int width, int height) {
  frame_->ResizeTab(routing_id, width, height);
}

void WinSessionDriver::CloseTabWindow(std::int32_t routing_id) { frame_->CloseTab(routing_id); }

void WinSessionDriver::SetTabTitle(std::int32_t routing_id, const std::u16string& title) {
  // Each UTF-16 unit is copied into one wchar_t, which is 16-bit on Windows.
  frame_->SetTabTitle(routing_id, std::wstring(title.begin(), title.end()));
}

bool WinSessionDriver::TakeScreenshot(const std::string& path) {
  const std::wstring wide_path = base::win::ToWide(FromUtf8(path));
  std::vector<ScreenPatch> patches;
  // Each open tab whose control belongs to another process contributes a picture pasted over the
  // screen copy. The scratch file is named after the PNG path plus .control.
  for (const std::int32_t routing_id : frame_->open_tabs()) {
    if (std::optional<ScreenPatch> patch = ControlPicture(routing_id, wide_path + L".control")) {
      patches.push_back(std::move(*patch));
    }
  }
  return WriteWindowPng(frame_->hwnd(), wide_path, patches);
}

namespace {

BOOL CALLBACK FindEmbedding(HWND window, LPARAM found) {
  wchar_t name[32] = {};
  ::GetClassNameW(window, name, 32);
  // The first child of class Shell Embedding ends the walk, and its handle is written through
  // found.
  if (std::wcscmp(name, L"Shell Embedding") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

std::optional<ScreenPatch> WinSessionDriver::ControlPicture(std::int32_t routing_id,
                                                            const std::wstring& scratch_path) {
  const HWND tab = frame_->TabWindow(routing_id);
  if (!tab || !::IsWindowVisible(tab)) return std::nullopt;
  HWND embedding = nullptr;
  ::EnumChildWindows(tab, &FindEmbedding, reinterpret_cast<LPARAM>(&embedding));
  DWORD process = 0;
  // Only an embedding owned by another process needs a patch; one owned by this process reaches
  // the screen copy by itself.
  if (!embedding || !::IsWindowVisible(embedding) ||
      !::GetWindowThreadProcessId(embedding, &process) || process == ::GetCurrentProcessId()) {
    return std::nullopt;
  }
  std::string error;
  // The control is asked to write its picture to scratch_path, and the file is deleted once read,
  // whether it parses or not.
  if (!ControlRequest(routing_id, {"snapshot", ToUtf8(base::win::ToUtf16(scratch_path))}, &error))
    return std::nullopt;
  const std::optional<std::string> file = ReadWholeFile(scratch_path);
  ::DeleteFileW(scratch_path.c_str());
  std::int32_t size[2] = {};
  // The file is a 4-byte TSNP tag, then width and height as 32-bit integers, then width * height
  // pixels of 4 bytes. For example, a 2 x 3 picture is 12 + 24 = 36 bytes, and any other size is
  // refused.
  if (!file || file->size() < 12 || std::memcmp(file->data(), "TSNP", 4) != 0) return std::nullopt;
  std::memcpy(size, file->data() + 4, sizeof(size));
  if (size[0] <= 0 || size[1] <= 0 ||
      file->size() !=
          12 + static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]) * 4) {
    return std::nullopt;
  }
  ScreenPatch patch;
  patch.width = size[0];
  patch.height = size[1];
  ::ClientToScreen(embedding, &patch.origin);
  ::GetWindowRect(tab, &patch.clip);
  patch.bgrx.assign(reinterpret_cast<const std::uint8_t*>(file->data()) + 12,
                    reinterpret_cast<const std::uint8_t*>(file->data()) + file->size());
  return patch;
}

void WinSessionDriver::StartTimer(int delay_ms, int token) {
  loop_->PostAfter(
      [alive = alive_, this, token] {
        // A timer fires only while this driver lives and a session is attached.
        if (*alive && session_) session_->OnTimer(token);
      },
      delay_ms);
}

void WinSessionDriver::Finished() { loop_->Quit(); }

gfx::Rect WinSessionDriver::WindowRect(std::uint32_t window) const {
  return RectOf(WindowOf(window));
}

gfx::Rect WinSessionDriver::RootWindowRect(std::uint32_t window) const {
  // This is the rectangle of the top-level window holding the given window, or empty when the
  // handle is null or not a window.
  return RectOf(::GetAncestor(WindowOf(window), GA_ROOT));
}

void WinSessionDriver::OnChannelConnected(std::int32_t peer_pid, double t_ms) {
  if (session_) session_->OnConnected(peer_pid, t_ms);
}

void WinSessionDriver::OnChannelMessage(std::unique_ptr<IPC::Message> message, double t_ms) {
  if (session_) session_->OnMessage(*message, t_ms);
}

void WinSessionDriver::OnChannelError(double /*t_ms*/) {
  // The host's end of the pipe closes as its process ends, and the two notices may come in either
  // order. When the host ends within a moment of its pipe, its exit is what happened: it is
  // reported first, as a browser watching both would see it.
  constexpr DWORD kExitGraceMs = 2000;
  if (host_ && !host_exit_reported_) {
    if (const std::optional<DWORD> code = host_->WaitForExit(kExitGraceMs)) ReportHostExit(*code);
  }
  if (session_) session_->OnChannelError();
}

void WinSessionDriver::EventSignalled(HANDLE /*process*/) {
  // The watcher calls this once the process handle is signalled, so a wait of 0 suffices. When no
  // code can be read, -1 cast to DWORD is reported.
  const std::optional<DWORD> code = host_->WaitForExit(0);
  ReportHostExit(code.value_or(static_cast<DWORD>(-1)));
}

void WinSessionDriver::ReportHostExit(DWORD code) {
  // OnChannelError and EventSignalled can both arrive for the same exit; only the first reaches
  // the session.
  if (host_exit_reported_) return;
  host_exit_reported_ = true;
  if (session_) session_->OnHostExit(code);
}

}  // namespace browser_sim
