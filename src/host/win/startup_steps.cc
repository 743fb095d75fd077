#include "host/win/startup_steps.h"

#include <memory>

#include "base/file_path.h"
#include "base/win/wide.h"
#include "crash/crash_handler.h"
#include "embedding/win/c_web_browser.h"
#include "embedding/win/environment.h"
#include "embedding/win/x_thread_guard.h"
#include "embedding/win/x_wnd.h"
#include "host/win/child_thread_ie.h"
#include "host/win/process_globals.h"
#include "hosting_window/c_browser_wnd.h"
#include "interception/browser_bridge.h"
#include "interception/cache_removal.h"
#include "interception/interception_installer.h"
#include "ipc/messages/view_host_messages.h"

namespace startup {

void DetectEnvironment() {
  const embedding::EnvironmentFlags flags = embedding::DetectEnvironment();
  process_globals::SetEngine8(flags.engine8);
  CBrowserWnd::SetOpticalZoomAvailable(embedding::OpticalZoomAvailable(flags));
}

void InstallCrashHandlerUnlessOptedOut() {
  // Reads "noexperience" itself; whether the handler went in changes nothing here.
  InstallCrashHandler();
}

void InstallInterceptions() {
  // Refusals are in the diagnostic log; the functions refused keep working unintercepted.
  static_cast<void>(interception::InstallInterceptions());
}

void RemoveCacheEntriesSince(std::int64_t begin_time) {
  // What went wrong is in the diagnostic log; this mode has nobody to tell.
  interception::RemoveCacheEntriesSince(begin_time);
}

void RegisterContainerWindowClass() { XWnd::RegisterContainerClass(); }

void InitPendingCreationList() { XWnd::InitializePendingCreationList(); }

void StartContainerSite() { CWebBrowser::Instance().Start(); }

void StartThreadGuard() { XThreadGuard::Start(); }

void RequestProfilePath(ChildThread_IE& main_thread) {
  // Blocks until the browser answers, the channel fails or the process shuts down. Only a reply
  // that read is stored: every failure leaves the profile path as it was (empty).
  base::FilePath profile_path;
  if (main_thread.Send(std::make_unique<ViewHostMsg_GetProfilePath>(profile_path))) {
    process_globals::SetProfilePath(base::win::ToWide(profile_path.value()));
  }
}

void ConnectInterceptions(ChildThread_IE& main_thread) {
  interception::SetBrowserGate(main_thread.send_gate());
}

void DeleteSyncSendLock() {
  // The lock itself stays: a thread of the engine may be waiting in it, and waits on until the
  // query in front of it returns. From here on no query reaches the channel; the ones in flight
  // are released when the process object signals its shutdown.
  interception::SetBrowserGate(nullptr);
}

}  // namespace startup
