#include "tools/browser_sim/win/host_process.h"

#include <vector>

namespace browser_sim {

std::wstring DirectoryOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  base::win::ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string content;
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    content.append(buffer, read);
  }
  return content;
}

std::unique_ptr<HostProcess> HostProcess::Start(const std::wstring& program,
                                                const std::wstring& arguments) {
  std::unique_ptr<HostProcess> host(new HostProcess());
  host->program_ = program;
  host->command_line_ = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  std::vector<wchar_t> command_line(host->command_line_.begin(), host->command_line_.end());
  command_line.push_back(L'\0');
  const std::wstring directory = DirectoryOf(program);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.c_str(), &startup, &info)) {
    return nullptr;
  }
  ::CloseHandle(info.hThread);
  host->process_.Reset(info.hProcess);
  host->pid_ = info.dwProcessId;
  return host;
}

HostProcess::~HostProcess() {
  if (process_ && !WaitForExit(0)) Terminate();
}

std::optional<DWORD> HostProcess::WaitForExit(DWORD timeout_ms) {
  if (::WaitForSingleObject(process_.Get(), timeout_ms) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!::GetExitCodeProcess(process_.Get(), &code)) return std::nullopt;
  return code;
}

void HostProcess::Terminate() {
  ::TerminateProcess(process_.Get(), 1);
  ::WaitForSingleObject(process_.Get(), 5000);
}

std::string HostProcess::ReadDebugLog() const {
  return ReadWholeFile(DirectoryOf(program_) + L"\\debug.log").value_or("");
}

}  // namespace browser_sim
