// The crash reporter's two settings, per user, beside the program's other settings:
//   HKCU\Software\Varlowen Tessel\Tessel  "noexperience" (DWORD)  1 switches crash reports off
//                                          "crashserver"  (string) the collection server's address
#ifndef TESSEL_CRASH_CRASH_SETTINGS_H_
#define TESSEL_CRASH_CRASH_SETTINGS_H_

#include <string>

namespace crash {

inline constexpr wchar_t kSettingsKey[] = L"Software\\Varlowen Tessel\\Tessel";
inline constexpr wchar_t kOptOutValue[] = L"noexperience";
inline constexpr wchar_t kCrashServerValue[] = L"crashserver";

// Where reports go unless "crashserver" names another server: scheme, host and optional port and
// path; the endpoint is this followed by "index.php?do=adderrorlog".
inline constexpr wchar_t kDefaultCrashServer[] = L"https://crash.varlowen.com/";

// True only when "noexperience" under HKCU\`subkey` is a DWORD that reads exactly 1; a missing
// value, another number or another type leaves reporting on.
[[nodiscard]] bool IsCrashReportingSwitchedOff(const wchar_t* subkey = kSettingsKey) noexcept;

// The "crashserver" string under HKCU\`subkey`, or kDefaultCrashServer when it is missing, empty,
// not a string or longer than a URL may be.
[[nodiscard]] std::wstring ReadCrashServer(const wchar_t* subkey = kSettingsKey);

}  // namespace crash

#endif  // TESSEL_CRASH_CRASH_SETTINGS_H_
