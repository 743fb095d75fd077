/*
 * Reads the crash reporter's two per-user registry values with SHGetValueW. Whenever a value is
 * absent or of the wrong kind, it falls back to reporting on and to the default server.
 */
#include "crash/crash_settings.h"

#include <shlwapi.h>
#include <windows.h>
#include <wininet.h>

#include <array>

namespace crash {

bool IsCrashReportingSwitchedOff(const wchar_t* subkey) noexcept {
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (::SHGetValueW(HKEY_CURRENT_USER, subkey, kOptOutValue, &type, &value, &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  // A value of another type or size is rejected, so only a DWORD reading exactly 1 switches
  // reporting off.
  return type == REG_DWORD && size == sizeof(value) && value == 1;
}

std::wstring ReadCrashServer(const wchar_t* subkey) {
  // A URL of up to INTERNET_MAX_URL_LENGTH characters and its terminator.
  std::array<wchar_t, INTERNET_MAX_URL_LENGTH + 1> text{};
  DWORD type = 0;
  DWORD size = sizeof(text);
  if (::SHGetValueW(HKEY_CURRENT_USER, subkey, kCrashServerValue, &type, text.data(), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return kDefaultCrashServer;
  }
  // The stored string need not carry its terminator.
  text.back() = L'\0';
  // size is the byte count the call returned; wcsnlen stops at the first terminator within that
  // many characters.
  std::wstring server(text.data(), ::wcsnlen(text.data(), size / sizeof(wchar_t)));
  return server.empty() ? std::wstring(kDefaultCrashServer) : server;
}

}  // namespace crash
