// Installs the process's interceptions of WinINet, urlmon, shell and window functions, once, on
// the main thread, before anything else uses them; nothing is ever detached. A function that
// cannot be intercepted stays as it is (its replacement is simply never called): each refusal is
// logged with its reason, and the others are installed all the same.
#ifndef TESSEL_INTERCEPTION_INTERCEPTION_INSTALLER_H_
#define TESSEL_INTERCEPTION_INTERCEPTION_INSTALLER_H_

#include <span>
#include <vector>

#include "hook/error.h"
#include "hook/interceptor.h"

namespace interception {

// One interception: the function's name (for the log), the address of the pointer to the real
// function (null when the function was not found) and the replacement.
struct InterceptionEntry {
  const char* name;
  void** real;
  void* replacement;
};

// What became of one entry: kOk when installed, otherwise why it was refused.
struct InterceptionOutcome {
  const char* name;
  hook::Error error;
};

// Attaches the entries in order in one transaction on the calling thread and commits. Logs a
// warning for each refused entry ("interception of NAME refused: REASON", "NAME not found" for a
// missing function) and, when the commit fails, one for all of them.
std::vector<InterceptionOutcome> InstallTable(std::span<const InterceptionEntry> entries,
                                              hook::Interceptor& interceptor);

// Initialises the sync-send lock and installs the program's table: the cookie bridge, the cache
// filters, the user agent, visited links, window position and cache folder, the wide forms this
// runtime's engine calls, and the shell's folder functions looked up in shell32.dll. A second
// call changes nothing and returns nothing.
std::vector<InterceptionOutcome> InstallInterceptions();

}  // namespace interception

#endif  // TESSEL_INTERCEPTION_INTERCEPTION_INSTALLER_H_
