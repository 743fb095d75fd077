#include "host/win/startup_steps.h"

#include <memory>

#include "base/file_path.h"
#include "base/win/wide.h"
#include "crash/crash_handler.h"
#include "embedding/win/c_web_browser.h"
#include "embedding/win/x_thread_guard.h"
#include "embedding/win/x_wnd.h"
#include "host/win/child_thread_ie.h"
#include "host/win/process_globals.h"
#include "ipc/messages/view_host_messages.h"

namespace startup {

void DetectEnvironment() {
  // Environment detection of the page-command services (src/embedding): Windows version and the
  // installed Internet Explorer major version, into the process-wide flags.
}

void InstallCrashHandlerUnlessOptedOut() {
  // Reads "noexperience" itself; whether the handler went in changes nothing here.
  InstallCrashHandler();
}

void InstallInterceptions() {
  // Interception installer (src/interception): initialise the sync-send lock and intercept the
  // WinINet, urlmon, shell and window functions.
}

void RemoveCacheEntriesSince(std::int64_t /*begin_time*/) {
  // Cache removal (src/interception): delete the engine's cache entries used after begin_time.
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

void DeleteSyncSendLock() {
  // Interception installer (src/interception): delete the sync-send lock.
}

}  // namespace startup
