// peer_demo: plays the browser's side of the pipe for the engine host, for the project's main-job
// command (scripts/demo.sh) until the browser simulator exists. It shows what the host does today:
// connect to the browser's pipe, exchange hellos, run its loops until the browser goes away, and
// log to debug.log what is unusual.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "base/critical_section.h"
#include "base/thread.h"
#include "base/waitable_event.h"
#include "base/win/wide.h"
#include "ipc/ipc_channel_win.h"
#include "tests/support/browser_peer.h"
#include "tests/support/test_program.h"

namespace {

using test_support::BrowserPeer;
using test_support::TestProgram;

// Bounds both the wait for the host's hello and the wait for its exit; PrintExit shows it in whole
// seconds (20000 / 1000 = 20).
constexpr DWORD kTimeoutMs = 20000;

// The browser's listener: only the host's hello and a possible error matter here.
class BrowserListener : public IPC::Channel::Listener {
 public:
  // Only prints the type: the demo never answers the host, so the exchange stops at the hellos.
  void ReceiveMessage(const IPC::Message& message) override {
    std::printf("  browser: message from the host, type 0x%X\n", message.type());
  }
  // The peer id is stored before the event is signalled, so a caller that reads peer_pid() after
  // WaitForHello returns true sees the id the hello carried.
  void ChannelConnected(std::int32_t peer_pid) override {
    peer_pid_ = peer_pid;
    connected_.Signal();
  }
  // Errors are ignored here: how the host fared is read from its exit code and its debug.log
  // instead.
  void ChannelError() override {}

  // False when no hello arrives within kTimeoutMs.
  bool WaitForHello() { return connected_.TimedWait(kTimeoutMs); }
  std::int32_t peer_pid() const { return peer_pid_; }

 private:
  base::WaitableEvent connected_{true, false};
  std::int32_t peer_pid_ = 0;
};

// Prints each line of the log indented. A last line without a newline is still printed, because
// find gives npos and substr takes the rest; a trailing newline adds no empty line: "a\nb\n"
// prints "a" and "b".
void PrintLog(const TestProgram& host) {
  const std::string log = host.ReadDebugLog();
  std::printf("  host's debug.log:%s\n", log.empty() ? " (empty: nothing unusual happened)" : "");
  std::size_t start = 0;
  while (start < log.size()) {
    const std::size_t end = log.find('\n', start);
    std::printf("    %s\n", log.substr(start, end - start).c_str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// A host that has not exited within kTimeoutMs is terminated, so it does not outlive the scene
// that started it.
void PrintExit(TestProgram& host) {
  const std::optional<DWORD> code = host.WaitForExit(kTimeoutMs);
  if (code) {
    std::printf("  host: exited with code %lu\n", static_cast<unsigned long>(*code));
  } else {
    std::printf("  host: still running after %lu s; stopping it\n",
                static_cast<unsigned long>(kTimeoutMs / 1000));
    host.Terminate();
  }
}

// Runs f on the IO thread and waits for it.
template <class F>
void OnIo(base::Thread& io, F f) {
  // The task captures f and done by reference; waiting for done keeps both alive until the task
  // has run on the IO thread.
  base::WaitableEvent done(true, false);
  io.message_loop()->Post([&] {
    f();
    done.Signal();
  });
  done.Wait();
}

bool WithTheBrowser() {
  std::printf("1. The browser is there: it created its pipe, then starts the host.\n");
  base::Thread io("browser_io");
  if (!io.Start(base::MessageLoop::Kind::kIo)) return false;
  const std::string channel_id = BrowserPeer::NewChannelId();
  BrowserListener listener;
  std::unique_ptr<IPC::Channel> channel;
  bool listening = false;
  // The channel is created, connected and later destroyed on the IO thread; the pipe exists before
  // the host is started, so the host finds it.
  OnIo(io, [&] {
    channel = std::make_unique<IPC::Channel>(channel_id, IPC::Channel::Mode::kServer, &listener);
    listening = channel->Connect();
  });
  if (!listening) return false;
  std::printf("  browser: pipe %ls created (server mode, access for this user only)\n",
              IPC::Channel::PipeName(channel_id).c_str());
  auto host = TestProgram::Start(BrowserPeer::HostProgramPath(),
                                 L"--channel=" + base::win::WidenAscii(channel_id));
  if (!host) return false;
  std::printf("  browser: started tessel_iehost.exe --channel=%s (pid %lu)\n", channel_id.c_str(),
              static_cast<unsigned long>(host->pid()));
  if (!listener.WaitForHello()) {
    std::printf("  browser: no hello from the host\n");
    return false;
  }
  // The hello's pid is checked against the pid of the process just started.
  std::printf("  browser: the host connected; its hello names pid %d%s\n", listener.peer_pid(),
              listener.peer_pid() == static_cast<std::int32_t>(host->pid()) ? " (right)" : "");
  // Still running after 1.5 s is the expected case; a host that has already exited prints nothing
  // here and goes on to PrintExit.
  if (!host->WaitForExit(1500)) {
    std::printf(
        "  host: running its main loop and IO thread, waiting for the browser's "
        "messages (1.5 s)\n");
  }
  std::printf("  browser: closing the pipe, as the browser does when it goes away\n");
  // Destroying the channel closes the pipe; PrintExit then waits for the host to notice and exit.
  OnIo(io, [&] { channel.reset(); });
  PrintExit(*host);
  PrintLog(*host);
  return true;
}

// Uses a fresh channel id for which no pipe was created; only the host's exit and its log show how
// it reacts.
bool WithoutTheBrowser() {
  std::printf("\n2. No browser: the host is started on a channel whose pipe nobody created.\n");
  const std::string channel_id = BrowserPeer::NewChannelId();
  auto host = TestProgram::Start(BrowserPeer::HostProgramPath(),
                                 L"--channel=" + base::win::WidenAscii(channel_id));
  if (!host) return false;
  std::printf("  started tessel_iehost.exe --channel=%s (pid %lu)\n", channel_id.c_str(),
              static_cast<unsigned long>(host->pid()));
  PrintExit(*host);
  PrintLog(*host);
  return true;
}

}  // namespace

int main() {
  std::printf(
      "Varlowen Tessel engine host: the browser's side of the pipe, played by peer_demo.\n"
      "What the host does so far: connect to the browser's pipe, exchange hellos, run its main\n"
      "loop and IO thread until the browser goes away, and write unusual events to debug.log.\n"
      "Not yet: views, navigation and every other browser message (they come with later work).\n"
      "\n");
  // The second scene runs only when the first succeeded; any failure makes the exit code 1.
  const bool ok = WithTheBrowser() && WithoutTheBrowser();
  if (!ok) std::printf("\npeer_demo: a step failed (see above)\n");
  return ok ? 0 : 1;
}
