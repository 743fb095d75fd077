/*
 * Builds a CommandLine from raw Windows text: the trimmed text is kept as given, and
 * CommandLineToArgvW's split supplies the arguments.
 */
#include "base/win/command_line.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "base/win/wide.h"

namespace base::win {

CommandLine ParseWindowsCommandLine(std::wstring_view command_line) {
  const std::u16string trimmed(TrimWhitespace(ToUtf16(command_line)));
  const std::wstring text = ToWide(trimmed);
  std::vector<std::u16string> arguments;
  int count = 0;
  // When CommandLineToArgvW fails it returns null and the arguments stay empty; otherwise its
  // array is copied, then freed with LocalFree.
  if (LPWSTR* argv = ::CommandLineToArgvW(text.c_str(), &count)) {
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(ToUtf16(argv[i]));
    ::LocalFree(argv);
  }
  return CommandLine(trimmed, arguments);
}

void InitCommandLineForCurrentProcess() {
  CommandLine::InitForCurrentProcess(ParseWindowsCommandLine(::GetCommandLineW()));
}

}  // namespace base::win
