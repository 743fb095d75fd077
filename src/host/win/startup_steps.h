// The process entry's calls into other parts of the program, one function per call, in the order
// the entry makes them. Each body is empty until the part it calls lands; none of them reports
// success it did not have.
#ifndef TESSEL_HOST_WIN_STARTUP_STEPS_H_
#define TESSEL_HOST_WIN_STARTUP_STEPS_H_

#include <cstdint>

class ChildThread_IE;

namespace startup {

// Both modes, before the command line is read.
void DetectEnvironment();
void InstallCrashHandlerUnlessOptedOut();
void InstallInterceptions();

// Cache-removal mode.
void RemoveCacheEntriesSince(std::int64_t begin_time);

// Engine-host mode, before the process object exists.
void RegisterContainerWindowClass();
void InitPendingCreationList();
void StartContainerSite();
void StartThreadGuard();

// Engine-host mode, once the main thread's channel is open: asks the browser for the profile
// directory (the synchronous ViewHostMsg_GetProfilePath) and stores the answer with
// process_globals::SetProfilePath. Blocks the calling thread until the reply or a failure; a
// failed request leaves the profile path as it was.
void RequestProfilePath(ChildThread_IE& main_thread);
// Engine-host mode, once the main thread's channel is open: the interceptions' cookie and
// visited-link queries go to the browser through the main thread's send gate.
void ConnectInterceptions(ChildThread_IE& main_thread);

// Engine-host mode, after the main loop has ended: the interceptions stop asking the browser.
void DeleteSyncSendLock();

}  // namespace startup

#endif  // TESSEL_HOST_WIN_STARTUP_STEPS_H_
