#include "host/startup_steps.h"

#include "crash/crash_handler.h"
#include "embedding/x_thread_guard.h"
#include "embedding/x_wnd.h"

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

void StartContainerSite() {
  // Container site (src/embedding): event-sink factory, buffer lock, link to the document host
  // handler, thread-local slot of the hosting window.
}

void StartThreadGuard() { XThreadGuard::Start(); }

void RequestProfilePath(ChildThread_IE& /*main_thread*/) {
  // Blocking channel front: send the synchronous ViewHostMsg_GetProfilePath (routing
  // MSG_ROUTING_NONE, type 0x200FF) through main_thread and store the reply with
  // process_globals::SetProfilePath; a failed send leaves the profile path empty.
}

void DeleteSyncSendLock() {
  // Interception installer (src/interception): delete the sync-send lock.
}

}  // namespace startup
