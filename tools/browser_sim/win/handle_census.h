// The handles another process holds, counted by object type from outside it: what the browser
// simulator's "measure host" reports.
#ifndef TESSEL_TOOLS_BROWSER_SIM_WIN_HANDLE_CENSUS_H_
#define TESSEL_TOOLS_BROWSER_SIM_WIN_HANDLE_CENSUS_H_

#include <windows.h>

#include <cstdint>
#include <string>

namespace browser_sim {

struct HandleCensus {
  std::int64_t total = -1;
  // "Event 12 File 20 ...", by type name; "?" for a handle this process cannot copy or name.
  std::string by_type;
};

// The census of pid's handles; total is -1 when the system's handle table cannot be read, and
// by_type stays empty when pid's handles cannot be copied to look at.
[[nodiscard]] HandleCensus TakeHandleCensus(DWORD pid);

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_WIN_HANDLE_CENSUS_H_
