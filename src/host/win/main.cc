// Entry point of the engine host. The browser starts this program with --channel=<id> (and, to
// clear the engine's cache, --type=removecacheie); every path returns 0.
#include <windows.h>

#include <memory>

#include "base/command_line.h"
#include "base/win/command_line.h"
#include "base/win/exit_callback_registry.h"
#include "base/win/log_backend.h"
#include "base/win/message_loop.h"
#include "base/win/system_library.h"
#include "base/win/wide.h"
#include "host/startup_mode.h"
#include "host/win/child_process_ie.h"
#include "host/win/child_thread_ie.h"
#include "host/win/process_globals.h"
#include "host/win/startup_steps.h"

namespace {

void RunCacheRemovalMode(const base::CommandLine& command_line) {
  const startup::CacheRemovalRequest request = startup::ReadCacheRemovalRequest(command_line);
  // The cache-folder redirection points the engine at the profile while entries are removed.
  process_globals::SetProfilePath(base::win::ToWide(request.profile_path));
  // The end time bounds nothing. The browser passes its own present in whole seconds, so a bound
  // would keep what the engine used later in that second or while this program started: entries
  // the user asked to clear, with success reported. An entry removed too many costs one fetch.
  startup::RemoveCacheEntriesSince(request.begin_time);
}

void RunEngineHostMode(const base::CommandLine& command_line) {
  base::MessageLoop main_loop(base::MessageLoop::Kind::kUi);
  // The channel id's leading number; ChildThread_IE reads the id again as text to name the pipe.
  process_globals::SetBrowserProcessId(startup::ReadBrowserProcessId(command_line));

  startup::RegisterContainerWindowClass();
  startup::InitPendingCreationList();
  startup::StartContainerSite();
  startup::StartThreadGuard();

  {
    ChildProcess_IE process;  // starts the IO thread
    process.set_main_thread(std::make_unique<ChildThread_IE>());
    startup::ConnectInterceptions(*process.main_thread());
    startup::RequestProfilePath(*process.main_thread());
    // Until the browser closes the pipe, or the last view is gone.
    main_loop.Run();
    startup::DeleteSyncSendLock();
  }  // signals shutdown, destroys the main-thread object, stops the IO thread
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
  // Before anything loads a DLL: no DLL from the current folder or the PATH.
  base::win::RestrictDefaultDllSearch();
  base::win::InstallLogBackend();
  startup::DetectEnvironment();
  startup::InstallCrashHandlerUnlessOptedOut();
  {
    base::ExitCallbackRegistry exit_callbacks;
    process_globals::SetModuleInstance(instance);
    startup::InstallInterceptions();
    base::win::InitCommandLineForCurrentProcess();
    const base::CommandLine& command_line = *base::CommandLine::ForCurrentProcess();
    if (startup::ChooseMode(command_line) == startup::Mode::kCacheRemoval) {
      RunCacheRemovalMode(command_line);
    } else {
      RunEngineHostMode(command_line);
    }
  }  // runs the exit callbacks, newest first
  return 0;
}
