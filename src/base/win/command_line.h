// The process command line as Windows gives it, split the way Windows splits it.
#ifndef TESSEL_BASE_WIN_COMMAND_LINE_H_
#define TESSEL_BASE_WIN_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/command_line.h"

namespace base::win {

// Trims the text and splits it with CommandLineToArgvW (quotes and backslashes as Windows reads
// them). An empty text yields the program path alone, as CommandLineToArgvW gives it.
[[nodiscard]] CommandLine ParseWindowsCommandLine(std::wstring_view command_line);

// Parses GetCommandLineW() and makes it the process's CommandLine.
void InitCommandLineForCurrentProcess();

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_COMMAND_LINE_H_
