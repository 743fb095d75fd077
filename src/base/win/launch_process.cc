/*
 * Builds Windows command lines and starts a child process with them. QuoteArgument escapes one
 * argument. JoinArguments quotes several and separates them with spaces. ProgramCommandLine puts
 * the quoted program path in front of the arguments. LaunchProcess passes that line to
 * CreateProcessW and hands both returned handles to a LaunchedProcess.
 */
#include "base/win/launch_process.h"

#include <utility>

#include "base/win/last_error.h"

namespace base::win {

std::wstring QuoteArgument(std::wstring_view argument) {
  // An empty argument falls through to the quoting path, so it becomes a pair of quotes rather
  // than vanishing from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // The closing quote follows any trailing run, so that run is doubled too. One trailing backslash
  // becomes two, and the quote is not read as escaped.
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::wstring JoinArguments(std::initializer_list<std::wstring_view> arguments) {
  std::wstring out;
  for (const std::wstring_view argument : arguments) {
    if (!out.empty()) out.push_back(L' ');
    out += QuoteArgument(argument);
  }
  return out;
}

std::wstring ProgramCommandLine(std::wstring_view program, std::wstring_view arguments) {
  std::wstring command_line = L"\"";
  command_line.append(program);
  command_line.push_back(L'"');
  if (!arguments.empty()) {
    command_line.push_back(L' ');
    command_line.append(arguments);
  }
  return command_line;
}

HRESULT LaunchProcess(const std::wstring& program, std::wstring_view arguments,
                      const LaunchOptions& options, LaunchedProcess& out) {
  std::wstring command_line = ProgramCommandLine(program, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // Any one non-null handle makes the child use all three fields; the ones left null stay null in
  // the child.
  const bool std_handles = options.std_input || options.std_output || options.std_error;
  if (std_handles) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = options.std_input;
    startup.hStdOutput = options.std_output;
    startup.hStdError = options.std_error;
  }
  // Handles given through STARTF_USESTDHANDLES reach the child only by inheritance, so they force
  // inherit to TRUE.
  const BOOL inherit = std_handles || options.inherit_handles;
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, so it gets a buffer of its own.
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, inherit, 0,
                        nullptr,
                        options.working_directory.empty() ? nullptr
                                                          : options.working_directory.c_str(),
                        &startup, &info)) {
    // Returns before out is assigned, so out keeps whatever process it held.
    return LastErrorAsHresult();
  }
  out = LaunchedProcess(info);
  return S_OK;
}

}  // namespace base::win
