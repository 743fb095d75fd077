#include "embedding/win/environment.h"

#include <shlobj.h>
#include <windows.h>

#include <array>
#include <atomic>

#include "base/win/wide.h"
#include "crash/file_version.h"

namespace embedding {
namespace {

// Written once on the main thread before other threads start; atomics keep later reads defined.
std::atomic<bool> g_windows_9x{false};
std::atomic<bool> g_windows_2000{false};
std::atomic<bool> g_vista_or_7{false};
std::atomic<bool> g_engine7{false};
std::atomic<bool> g_engine8{false};

}  // namespace

std::wstring GetFileVersionText(const std::wstring& path) {
  return base::win::ToWide(crash::ReadFileVersion(path.c_str()));
}

EnvironmentFlags DetectEnvironment() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // The version the system reports to this program (the manifest names no later system), which
  // is what the engine's own behaviour follows.
  const bool have_version = ::GetVersionExW(&version) != FALSE;
#pragma GCC diagnostic pop
  std::wstring engine_version;
  std::array<wchar_t, MAX_PATH> program_files{};
  if (::SHGetSpecialFolderPathW(nullptr, program_files.data(), CSIDL_PROGRAM_FILES, FALSE)) {
    engine_version = GetFileVersionText(std::wstring(program_files.data()) +
                                        L"\\internet explorer\\iexplore.exe");
  }
  const EnvironmentFlags flags = DecideEnvironmentFlags(
      have_version ? version.dwPlatformId : 0, have_version ? version.dwMajorVersion : 0,
      have_version ? version.dwMinorVersion : 0, base::win::AsU16(engine_version));
  g_windows_9x.store(flags.windows_9x);
  g_windows_2000.store(flags.windows_2000);
  g_vista_or_7.store(flags.vista_or_7);
  g_engine7.store(flags.engine7);
  g_engine8.store(flags.engine8);
  return flags;
}

EnvironmentFlags Environment() noexcept {
  return {g_windows_9x.load(), g_windows_2000.load(), g_vista_or_7.load(), g_engine7.load(),
          g_engine8.load()};
}

}  // namespace embedding
