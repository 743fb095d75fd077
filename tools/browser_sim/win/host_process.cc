/*
 * Launches a program as a child process with its own folder as the working directory. It keeps the
 * process object and command line, and lets the caller wait for, end, or read the "debug.log"
 * beside the program. The destructor ends a child that is still running. Two free path and file
 * helpers are shared with the rest of the tool.
 */
#include "tools/browser_sim/win/host_process.h"

#include "base/win/launch_process.h"

namespace browser_sim {

std::wstring DirectoryOf(const std::wstring& path) {
  // Either separator counts: "C:\\a\\b.exe" gives "C:\\a", "b.exe" gives ".", and "C:\\b.exe"
  // gives "C:".
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  // Sharing write access lets a log be read while the host still has it open for writing.
  base::win::ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string content;
  char buffer[4096];
  DWORD read = 0;
  // Stops at end of file (read 0) or on a read error, returning whatever was read by then.
  while (::ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    content.append(buffer, read);
  }
  return content;
}

std::unique_ptr<HostProcess> HostProcess::Start(const std::wstring& program,
                                                const std::wstring& arguments) {
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<HostProcess> host(new HostProcess());
  host->program_ = program;
  host->command_line_ = base::win::ProgramCommandLine(program, arguments);
  base::win::LaunchOptions options;
  options.working_directory = DirectoryOf(program);
  if (FAILED(base::win::LaunchProcess(program, arguments, options, host->process_))) {
    return nullptr;
  }
  return host;
}

HostProcess::~HostProcess() {
  // A zero timeout only polls: a process that has already exited is left alone.
  if (process_ && !WaitForExit(0)) Terminate();
}

std::optional<DWORD> HostProcess::WaitForExit(DWORD timeout_ms) {
  if (!process_.Wait(timeout_ms)) return std::nullopt;
  return process_.ExitCode();
}

void HostProcess::Terminate() { process_.Terminate(1, 5000); }

std::string HostProcess::ReadDebugLog() const {
  // A missing or unreadable log reads as an empty string.
  return ReadWholeFile(DirectoryOf(program_) + L"\\debug.log").value_or("");
}

}  // namespace browser_sim
