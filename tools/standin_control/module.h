// The stand-in DLL's module: its instance handle and where it stands in the registry.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_MODULE_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_MODULE_H_

#include <windows.h>

#include <string>

namespace standin {

[[nodiscard]] HINSTANCE ModuleInstance() noexcept;
void SetModuleInstance(HINSTANCE instance) noexcept;
[[nodiscard]] std::wstring ModulePath();

// Where registration keeps the server that the WebBrowser class named before the stand-in took
// its place (Wine's own control), so that it can be restored and forwarded to.
inline constexpr wchar_t kTestSuiteKey[] = L"Software\\Varlowen Tessel\\Test Suite";
inline constexpr wchar_t kOriginalServerValue[] = L"WebBrowserInprocServer32";
inline constexpr wchar_t kWebBrowserServerKey[] =
    L"Software\\Classes\\CLSID\\{8856F961-340A-11D0-A96B-00C04FD705A2}\\InprocServer32";

// Whether this process asked for Wine's own control: the environment variable
// TESSEL_WEBBROWSER is "wine" (any case).
[[nodiscard]] bool WineControlRequested();

// DllRegisterServer and DllUnregisterServer.
[[nodiscard]] HRESULT RegisterStandin();
[[nodiscard]] HRESULT UnregisterStandin();
// Wine's own class object for the WebBrowser class, from the server registration replaced.
[[nodiscard]] HRESULT GetWineClassObject(REFCLSID clsid, REFIID iid, void** out);

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_MODULE_H_
