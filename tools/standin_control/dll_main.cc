// The exports of the stand-in DLL. The WebBrowser class is served by the stand-in unless the
// process asked for Wine's own control (TESSEL_WEBBROWSER=wine), which is then loaded and
// handed the request: the program under test cannot tell.
#include <objbase.h>
#include <windows.h>

#include "class_factory.h"
#include "com_ptr.h"
#include "guids.h"
#include "module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    standin::SetModuleInstance(instance);
    ::DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != standin::kClsidWebBrowser) return CLASS_E_CLASSNOTAVAILABLE;
  if (standin::WineControlRequested()) return standin::GetWineClassObject(clsid, iid, out);
  return standin::MakeCom<standin::ClassFactory>()->QueryInterface(iid, out);
}

// The test channel's threads run inside this DLL for the life of the process, so it never
// unloads.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  return standin::RegisterStandin();
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return standin::UnregisterStandin();
}
