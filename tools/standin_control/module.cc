/*
 * Registers and unregisters this module as the WebBrowser COM server under HKEY_LOCAL_MACHINE, and
 * can forward class requests to the server it replaced. RegisterStandin saves the previous server
 * path under the test suite key before writing its own path. UnregisterStandin restores that saved
 * path. GetWineClassObject loads the saved server, or ieframe.dll from the system directory, and
 * calls its DllGetClassObject. The module instance must be set through SetModuleInstance before
 * ModulePath can name this module.
 */
#include "module.h"

#include <olectl.h>

#include "base/win/scoped_reg_key.h"
#include "call_log.h"
#include "text.h"

namespace standin {
namespace {

HINSTANCE g_instance = nullptr;

using base::win::ScopedRegKey;

// The 64-bit view on a 64-bit system, the only one tests run in; the flag is ignored elsewhere.
constexpr REGSAM kView = KEY_WOW64_64KEY;

// A key of HKEY_LOCAL_MACHINE, opened or made; empty when that fails.
ScopedRegKey OpenMachineKey(const wchar_t* path, REGSAM access) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, access | kView, &key) != ERROR_SUCCESS) {
    return ScopedRegKey();
  }
  return ScopedRegKey(key);
}

ScopedRegKey CreateMachineKey(const wchar_t* path, REGSAM access) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, access | kView, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
    return ScopedRegKey();
  }
  return ScopedRegKey(key);
}

std::wstring ReadString(HKEY key, const wchar_t* value) {
  wchar_t buffer[MAX_PATH * 2];
  // size is in bytes. A value too long for the buffer makes the query fail, and an empty string
  // comes back.
  DWORD size = sizeof(buffer);
  DWORD type = 0;
  if (::RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return {};
  }
  // Drops the stored terminators. For a stored "C:\x.dll" with its null, 18 bytes give 9
  // characters, and popping the null leaves 8.
  std::wstring text(buffer, size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

LSTATUS WriteString(HKEY key, const wchar_t* value, const std::wstring& text) {
  // The size counts the terminating null, as REG_SZ expects. A null value name writes the key's
  // default value.
  return ::RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

std::wstring OriginalServer() {
  if (const ScopedRegKey key = OpenMachineKey(kTestSuiteKey, KEY_READ)) {
    std::wstring saved = ReadString(key.Get(), kOriginalServerValue);
    if (!saved.empty()) return saved;
  }
  wchar_t system[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  // If the system directory cannot be read, or it does not fit, the path falls back to just
  // "\ieframe.dll".
  return std::wstring(system, length < MAX_PATH ? length : 0) + L"\\ieframe.dll";
}

}  // namespace

HINSTANCE ModuleInstance() noexcept { return g_instance; }
void SetModuleInstance(HINSTANCE instance) noexcept { g_instance = instance; }

std::wstring ModulePath() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(g_instance, path, MAX_PATH);
  // A result that fills the whole buffer may be truncated, so it is treated as a failure and gives
  // an empty path.
  return std::wstring(path, length < MAX_PATH ? length : 0);
}

bool WineControlRequested() {
  wchar_t value[16];
  const DWORD length = ::GetEnvironmentVariableW(L"TESSEL_WEBBROWSER", value, 16);
  // The variable must be set, shorter than 16 characters and equal to "wine" without regard to
  // case. A longer value makes the call return the needed size, which fails the length < 16 check.
  return length > 0 && length < 16 && EqualsNoCase(std::wstring_view(value, length), L"wine");
}

HRESULT RegisterStandin() {
  const std::wstring self = ModulePath();
  if (self.empty()) return E_FAIL;
  const ScopedRegKey server = CreateMachineKey(kWebBrowserServerKey, KEY_READ | KEY_WRITE);
  if (!server) return SELFREG_E_CLASS;
  // Keep the server registered before us (Wine's control) unless that already is us.
  const std::wstring previous = ReadString(server.Get(), nullptr);
  // When the registered server is already this module, the saved original is left alone, so
  // registering twice does not overwrite it with our own path.
  if (!previous.empty() && !EqualsNoCase(previous, self)) {
    const ScopedRegKey suite = CreateMachineKey(kTestSuiteKey, KEY_WRITE);
    if (!suite || WriteString(suite.Get(), kOriginalServerValue, previous) != ERROR_SUCCESS) {
      return SELFREG_E_CLASS;
    }
  }
  // Writing happens only after the previous path is saved. If saving fails, the old registration
  // is kept.
  if (WriteString(server.Get(), nullptr, self) != ERROR_SUCCESS ||
      WriteString(server.Get(), L"ThreadingModel", L"Apartment") != ERROR_SUCCESS) {
    return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT UnregisterStandin() {
  const ScopedRegKey server = OpenMachineKey(kWebBrowserServerKey, KEY_WRITE);
  // A missing server key means there is nothing to undo.
  if (!server) return S_OK;
  if (const ScopedRegKey suite = OpenMachineKey(kTestSuiteKey, KEY_READ)) {
    const std::wstring original = ReadString(suite.Get(), kOriginalServerValue);
    // Without a saved original, the server entry keeps pointing at this module. The saved value is
    // not removed.
    if (!original.empty() && WriteString(server.Get(), nullptr, original) != ERROR_SUCCESS) {
      return SELFREG_E_CLASS;
    }
  }
  return S_OK;
}

HRESULT GetWineClassObject(REFCLSID clsid, REFIID iid, void** out) {
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  const std::wstring path = OriginalServer();
  // Stays loaded for the life of the process, as COM would keep it.
  const HMODULE wine = ::LoadLibraryW(path.c_str());
  if (!wine) return CLASS_E_CLASSNOTAVAILABLE;
  const auto get = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(::GetProcAddress(wine, "DllGetClassObject")));
  if (!get) return CLASS_E_CLASSNOTAVAILABLE;
  LogNote(0, "ForwardedToWineControl", LogFields().Add("server", path));
  // Whatever the loaded server returns, failure included, is passed on unchanged.
  return get(clsid, iid, out);
}

}  // namespace standin
