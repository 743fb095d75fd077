// pipe_hello.exe: the least a Windows program can do on the browser's pipe: open
// "\\.\pipe\tessel.<id>" (id from --channel=<id>), write the 20-byte hello (routing -2, type
// 0xFFFF, flags 2, its process id), and keep the pipe until the browser closes it (a client that
// closed at once could take its hello with it before the browser has read it). The yardstick of
// the start-up benchmark.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "base/win/scoped_handle.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const wchar_t* command_line = ::GetCommandLineW();
  const wchar_t* channel = std::wcsstr(command_line, L"--channel=");
  if (!channel) return 1;
  channel += std::wcslen(L"--channel=");
  wchar_t name[256] = L"\\\\.\\pipe\\tessel.";
  std::size_t length = std::wcslen(name);
  while (*channel && *channel != L' ' && *channel != L'"' && length + 1 < 256) {
    name[length++] = *channel++;
  }
  name[length] = L'\0';
  const base::win::ScopedFileHandle pipe(
      ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
  if (!pipe) return 2;
  const std::uint32_t hello[5] = {4, 0xFFFFFFFEu, 0xFFFF, 2, ::GetCurrentProcessId()};
  DWORD written = 0;
  const BOOL ok = ::WriteFile(pipe.Get(), hello, sizeof(hello), &written, nullptr);
  char buffer[256];
  DWORD read = 0;
  while (::ReadFile(pipe.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
  }
  return ok && written == sizeof(hello) ? 0 : 3;
}
