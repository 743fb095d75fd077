#include "tests/support/test_program.h"

#include "base/win/launch_process.h"
#include "base/win/log_backend.h"

namespace test_support {

std::wstring BuildTreePath(const char* path) {
  std::wstring result;
  const std::string text(path);
  if (!text.empty() && text.front() == '/') result = L"Z:";
  for (const char c : text) result.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return result;
}

std::wstring OwnDirectory() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  std::wstring own(path, length);
  return own.substr(0, own.find_last_of(L'\\'));
}

std::string ReadFileText(const std::wstring& path) {
  const base::win::ScopedFileHandle file(::CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, 0, nullptr));
  if (!file) return std::string();
  std::string text;
  char buffer[65536];
  DWORD read = 0;
  while (::ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  return text;
}

std::unique_ptr<TestProgram> TestProgram::Start(const std::wstring& program_path,
                                                const std::wstring& arguments,
                                                const Options& options) {
  std::unique_ptr<TestProgram> program(new TestProgram());
  if (program->directory().empty()) return nullptr;
  program->program_path_ = program_path;
  if (options.copy_to_fresh_directory) {
    const std::wstring name = program_path.substr(program_path.find_last_of(L'\\') + 1);
    program->program_path_ = program->directory_.Child(name);
    if (!::CopyFileW(program_path.c_str(), program->program_path_.c_str(), TRUE)) return nullptr;
  }
  program->stderr_path_ = program->directory_.Child(L"stderr.txt");
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  const base::win::ScopedFileHandle error_file(::CreateFileW(
      program->stderr_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
      &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!error_file) return nullptr;

  base::win::LaunchOptions launch;
  launch.std_error = error_file.Get();
  launch.working_directory =
      options.working_directory.empty() ? program->directory() : options.working_directory;
  if (FAILED(
          base::win::LaunchProcess(program->program_path_, arguments, launch, program->process_))) {
    return nullptr;
  }
  return program;
}

TestProgram::~TestProgram() { Terminate(); }

std::optional<DWORD> TestProgram::WaitForExit(DWORD timeout_ms) {
  if (!process_.Wait(timeout_ms)) return std::nullopt;
  return process_.ExitCode();
}

void TestProgram::Terminate() { process_.Terminate(0xDEAD, 5000); }

std::string TestProgram::ReadStandardError() const { return ReadFileText(stderr_path_); }

std::string TestProgram::ReadDebugLog() const {
  return ReadFileText(base::win::LogFileBesideModule(program_path_));
}

}  // namespace test_support
