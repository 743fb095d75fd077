// Hosts one WebBrowser control the way the engine host's hosting window does (OleCreate with a
// site and a storage, host names, client site, contained object, show verb in a "Container"
// child window, the in-place rectangle 2 pixels outside the window; a resize; focus to the
// innermost window; the teardown) through a container site that writes every call the control
// makes to it, in order, between the host's own steps. Run once with the stand-in control of
// the test prefix and once with Wine's own (TESSEL_WEBBROWSER=wine), the two logs show where the
// stand-in differs from the real control (tests/e2e/compare_site_calls.py).
//
//   site_calls_probe.exe      prints "host STEP" and "site METHOD [ARGS]" lines; exit code 0
//                             when every host step that must succeed did
#include <windows.h>
// The OLE headers need windows.h first.
#include <exdisp.h>
#include <mshtmhst.h>
#include <ole2.h>
#include <oleidl.h>
#include <servprov.h>

#include <cstdio>
#include <string>

#include "base/win/scoped_com_initializer.h"
#include "base/win/scoped_variant.h"
#include "com_stubs.h"

namespace {

// The control's class id, handed to OleCreate below.
constexpr CLSID kWebBrowser = {
    0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};

// Flushes after every line, so every line is out before the next call, even if the process dies in
// the middle of a step.
void Log(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Eight upper-case hex digits after 0x, so S_OK prints as 0x00000000; the 16-byte buffer holds
// those 10 characters and the terminator.
std::string Hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08lX", value);
  return text;
}

// Prints left,top,right,bottom, so the grown rectangle below prints as -2,-2,642,482; a null
// pointer prints "null".
std::string RectText(const RECT* r) {
  if (!r) return "null";
  return std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) +
         "," + std::to_string(r->bottom);
}

// Used for interface ids, the class id given to SetClass and Exec's command group. Known interface
// ids print by name; any other id prints as its braced GUID text, so an unexpected query still
// shows in the log.
std::string IidName(REFIID iid) {
  struct Known {
    const IID* iid;
    const char* name;
  };
  static const Known known[] = {
      {&IID_IUnknown, "IUnknown"},
      {&IID_IOleClientSite, "IOleClientSite"},
      {&IID_IOleInPlaceSite, "IOleInPlaceSite"},
      {&IID_IOleInPlaceSiteEx, "IOleInPlaceSiteEx"},
      {&IID_IOleInPlaceSiteWindowless, "IOleInPlaceSiteWindowless"},
      {&IID_IOleInPlaceFrame, "IOleInPlaceFrame"},
      {&IID_IOleInPlaceUIWindow, "IOleInPlaceUIWindow"},
      {&IID_IOleWindow, "IOleWindow"},
      {&IID_IOleControlSite, "IOleControlSite"},
      {&IID_IDocHostUIHandler, "IDocHostUIHandler"},
      {&__uuidof(IDocHostUIHandler2), "IDocHostUIHandler2"},
      {&__uuidof(IDocHostShowUI), "IDocHostShowUI"},
      {&IID_IDispatch, "IDispatch"},
      {&IID_IOleCommandTarget, "IOleCommandTarget"},
      {&IID_IServiceProvider, "IServiceProvider"},
      {&IID_IOleContainer, "IOleContainer"},
      {&IID_IStorage, "IStorage"},
      {&IID_IAdviseSink, "IAdviseSink"},
  };
  for (const Known& k : known) {
    if (iid == *k.iid) return k.name;
  }
  // The braced GUID text is 38 characters, well inside 64 with its terminator.
  wchar_t text[64];
  ::StringFromGUID2(iid, text, 64);
  std::string narrow;
  // Each wide character is cut to one byte; GUID text is only hex digits, dashes and braces, so
  // nothing is lost.
  for (const wchar_t* c = text; *c; ++c) narrow.push_back(static_cast<char>(*c));
  return narrow;
}

// The container site: answers like a minimal host (the interfaces the engine host's site
// answers), and logs every call.
class LoggingSite final : public standin::Stubs<IOleClientSite>,
                          public standin::Stubs<IOleInPlaceSite>,
                          public standin::Stubs<IOleInPlaceFrame>,
                          public standin::Stubs<IDocHostUIHandler>,
                          public standin::Stubs<IOleCommandTarget>,
                          public standin::Stubs<IStorage>,
                          public IOleControlSite,
                          public IDispatch {
 public:
  // The hosting window, set by RunProbe before OleCreate; GetWindow and GetWindowContext hand it
  // out.
  HWND window = nullptr;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // Each id maps to the base class that implements it. IUnknown returns the IOleClientSite base,
    // so every IUnknown query gives the same pointer; IOleWindow goes to the in-place site base
    // and IOleInPlaceUIWindow to the frame base. An id with no match leaves out null and returns
    // E_NOINTERFACE.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (iid == IID_IOleInPlaceFrame || iid == IID_IOleInPlaceUIWindow) {
      *out = static_cast<IOleInPlaceFrame*>(this);
    } else if (iid == IID_IDocHostUIHandler) {
      *out = static_cast<IDocHostUIHandler*>(this);
    } else if (iid == IID_IOleCommandTarget) {
      *out = static_cast<IOleCommandTarget*>(this);
    } else if (iid == IID_IStorage) {
      *out = static_cast<IStorage*>(this);
    } else if (iid == IID_IOleControlSite) {
      *out = static_cast<IOleControlSite*>(this);
    } else if (iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
    }
    // Logged after the lookup, so the line shows whether the interface was given, with "(none)"
    // when it was not.
    Log("site QueryInterface " + IidName(iid) + (*out ? "" : " (none)"));
    return *out ? S_OK : E_NOINTERFACE;
  }
  // A static object of the program, as the host's site is.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  // Neither AddRef nor Release counts. g_site lives for the whole program, so no reference the
  // control holds ever frees it.
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return Logged("SaveObject", E_NOTIMPL); }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** out) override {
    // Out pointers are cleared before a failing result, so a caller that reads them anyway sees
    // null.
    if (out) *out = nullptr;
    return Logged("GetMoniker " + std::to_string(assign) + " " + std::to_string(which), E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
    if (out) *out = nullptr;
    // The site offers no container; GetContainer fails with E_NOINTERFACE.
    return Logged("GetContainer", E_NOINTERFACE);
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return Logged("ShowObject", S_OK); }
  HRESULT STDMETHODCALLTYPE OnShowWindow(WINBOOL show) override {
    return Logged("OnShowWindow " + std::to_string(show), S_OK);
  }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override {
    return Logged("RequestNewObjectLayout", E_NOTIMPL);
  }

  // IOleWindow (of the in-place site and the frame)
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    // IOleInPlaceSite and IOleInPlaceFrame both derive from IOleWindow, so this one override
    // answers GetWindow for both, as ContextSensitiveHelp does.
    if (out) *out = window;
    return Logged("GetWindow", S_OK);
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(WINBOOL) override {
    return Logged("ContextSensitiveHelp", S_OK);
  }
  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override {
    return Logged("CanInPlaceActivate", S_OK);
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
    return Logged("OnInPlaceActivate", S_OK);
  }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return Logged("OnUIActivate", S_OK); }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             LPRECT position, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO info) override {
    // The frame is this same object. There is no separate document window, so doc is null.
    if (frame) *frame = static_cast<IOleInPlaceFrame*>(this);
    if (doc) *doc = nullptr;
    // Zero-filled, so position and clip are empty if GetClientRect fails.
    RECT client = {};
    ::GetClientRect(window, &client);
    // Position and clip are both the hosting window's client area.
    if (position) *position = client;
    if (clip) *clip = client;
    if (info) {
      info->fMDIApp = FALSE;
      info->hwndFrame = window;
      // No accelerator table: null handle and no entries.
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return Logged("GetWindowContext", S_OK);
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return Logged("Scroll", E_NOTIMPL); }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(WINBOOL undoable) override {
    return Logged("OnUIDeactivate " + std::to_string(undoable), S_OK);
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
    return Logged("OnInPlaceDeactivate", S_OK);
  }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return Logged("DiscardUndoState", S_OK); }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override {
    return Logged("DeactivateAndUndo", S_OK);
  }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT rect) override {
    return Logged("OnPosRectChange " + RectText(rect), S_OK);
  }
  // IOleInPlaceUIWindow, IOleInPlaceFrame
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return Logged("GetBorder", E_NOTIMPL); }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override {
    return Logged("RequestBorderSpace", E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override {
    return Logged("SetBorderSpace", S_OK);
  }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
    return Logged(std::string("SetActiveObject ") + (object ? "object" : "null"), S_OK);
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override {
    return Logged("InsertMenus", S_OK);
  }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override {
    return Logged("SetMenu", S_OK);
  }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return Logged("RemoveMenus", S_OK); }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override {
    return Logged("SetStatusText", S_OK);
  }
  HRESULT STDMETHODCALLTYPE EnableModeless(WINBOOL enable) override {
    return Logged("EnableModeless " + std::to_string(enable), S_OK);
  }
  // S_FALSE means not handled. Three TranslateAccelerator overloads with different signatures
  // exist here, each logged with its interface's prefix so the log tells them apart.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override {
    return Logged("Frame.TranslateAccelerator", S_FALSE);
  }

  // IDocHostUIHandler
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
    return Logged("ShowContextMenu", S_FALSE);
  }
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
    if (info) {
      // No host UI flags, and the default double-click behaviour.
      info->dwFlags = 0;
      info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    }
    return Logged("GetHostInfo", S_OK);
  }
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                   IOleInPlaceFrame*, IOleInPlaceUIWindow*) override {
    return Logged("ShowUI", S_OK);
  }
  HRESULT STDMETHODCALLTYPE HideUI() override { return Logged("HideUI", S_OK); }
  HRESULT STDMETHODCALLTYPE UpdateUI() override { return Logged("UpdateUI", S_OK); }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(WINBOOL) override {
    return Logged("OnDocWindowActivate", S_OK);
  }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(WINBOOL) override {
    return Logged("OnFrameWindowActivate", S_OK);
  }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, WINBOOL) override {
    return Logged("ResizeBorder", S_OK);
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
    return Logged("DocHost.TranslateAccelerator", S_FALSE);
  }
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* out, DWORD) override {
    if (out) *out = nullptr;
    // S_FALSE with null out values means no option key path, external object, translated URL or
    // filtered data object.
    return Logged("GetOptionKeyPath", S_FALSE);
  }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** out) override {
    if (out) *out = nullptr;
    return Logged("GetDropTarget", E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** out) override {
    if (out) *out = nullptr;
    return Logged("GetExternal", S_FALSE);
  }
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
    if (out) *out = nullptr;
    return Logged("TranslateUrl", S_FALSE);
  }
  HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** out) override {
    if (out) *out = nullptr;
    return Logged("FilterDataObject", S_FALSE);
  }

  // IOleCommandTarget
  HRESULT STDMETHODCALLTYPE QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override {
    // Status queries report every command group unknown.
    return Logged("QueryStatus", OLECMDERR_E_UNKNOWNGROUP);
  }
  HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD id, DWORD, VARIANT*, VARIANT*) override {
    // Logs the command group and id, then refuses the command.
    return Logged(
        "Exec " + (group ? IidName(*group) : std::string("null")) + " " + std::to_string(id),
        OLECMDERR_E_NOTSUPPORTED);
  }

  // IStorage (OleCreate's storage: only SetClass is expected)
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override {
    // The class id goes through IidName; it is not in the known table, so it prints as GUID text.
    return Logged("Storage.SetClass " + IidName(clsid), S_OK);
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    // Stat answers a zero-filled STATSTG.
    if (stat) *stat = STATSTG{};
    return Logged("Storage.Stat", S_OK);
  }

  // IOleControlSite
  HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override {
    return Logged("OnControlInfoChanged", S_OK);
  }
  HRESULT STDMETHODCALLTYPE LockInPlaceActive(WINBOOL lock) override {
    return Logged("LockInPlaceActive " + std::to_string(lock), S_OK);
  }
  HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** out) override {
    if (out) *out = nullptr;
    return Logged("GetExtendedControl", E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE TransformCoords(POINTL*, POINTF*, DWORD) override {
    return Logged("TransformCoords", E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, DWORD) override {
    return Logged("ControlSite.TranslateAccelerator", S_FALSE);
  }
  HRESULT STDMETHODCALLTYPE OnFocus(WINBOOL got) override {
    return Logged("OnFocus " + std::to_string(got), S_OK);
  }
  HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override {
    return Logged("ShowPropertyFrame", E_NOTIMPL);
  }

  // IDispatch (ambient properties)
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    // No type information, and these three type and name calls are not logged; only Invoke, the
    // ambient property read, is.
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    // Each ambient property read is logged with its dispid and answered DISP_E_MEMBERNOTFOUND.
    return Logged("Ambient " + std::to_string(id), DISP_E_MEMBERNOTFOUND);
  }

 private:
  // Every logged site method returns through here: it prints "site " and the call, then passes the
  // result through unchanged.
  static HRESULT Logged(const std::string& call, HRESULT result) {
    Log("site " + call);
    return result;
  }
};

// The one site object, given as both client site and storage; it is static, which is why its
// reference counts are ignored.
LoggingSite g_site;

// Dispatches every queued message on this thread for ms milliseconds, sleeping 5 ms between
// rounds.
void Pump(DWORD ms) {
  const DWORD end = ::GetTickCount() + ms;
  // The signed difference keeps the deadline right when GetTickCount wraps: with end 0x10 after
  // the wrap and a tick count of 0xFFFFFFF0, the difference is 0x20, still positive.
  while (static_cast<LONG>(end - ::GetTickCount()) > 0) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(5);
  }
}

// Follows the first child at each level down to a window with no children; a window without
// children is returned as it is.
HWND Innermost(HWND window) {
  while (const HWND child = ::GetWindow(window, GW_CHILD)) window = child;
  return window;
}

// Prints "host STEP" and the HRESULT in hex, one line per host step.
void Step(const char* step, HRESULT hr) { Log(std::string("host ") + step + " " + Hex(hr)); }

// The probe in this thread's OLE apartment: 0 when every host step that must succeed did.
int RunProbe() {
  // Both classes come from the same WNDCLASSW with DefWindowProcW; only the class name changes
  // between the two registrations.
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Container";
  ::RegisterClassW(&wc);
  wc.lpszClassName = L"ProbeFrame";
  ::RegisterClassW(&wc);
  // A hidden frame (destroying shown top-level windows is slow here) holding the hosting window.
  const HWND frame = ::CreateWindowExW(0, L"ProbeFrame", L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 800,
                                       600, nullptr, nullptr, wc.hInstance, nullptr);
  // A 640 by 480 child of the frame, matching rect; it is shown only just before DoVerb.
  const HWND window = ::CreateWindowExW(0, L"Container", L"Browser", WS_CHILD, 0, 0, 640, 480,
                                        frame, nullptr, wc.hInstance, nullptr);
  // Exit code 2 means the hosting window or OLE could not be set up, and 1 means OleCreate failed.
  if (!window) return 2;
  g_site.window = window;
  RECT rect = {0, 0, 640, 480};

  IOleObject* object = nullptr;
  // The site is passed both as client site and as storage, so calls the control makes on its
  // storage are logged too.
  HRESULT hr = ::OleCreate(kWebBrowser, IID_IOleObject, OLERENDER_DRAW, nullptr,
                           static_cast<IOleClientSite*>(&g_site), static_cast<IStorage*>(&g_site),
                           reinterpret_cast<void**>(&object));
  Step("OleCreate", hr);
  // Without an object no later step can run.
  if (FAILED(hr) || !object) return 1;
  Step("SetHostNames", object->SetHostNames(L"Varlowen Browser", nullptr));
  Step("SetClientSite", object->SetClientSite(static_cast<IOleClientSite*>(&g_site)));
  Step("OleSetContainedObject", ::OleSetContainedObject(object, TRUE));
  ::ShowWindow(window, SW_SHOW);
  // DoVerb gets -1 for lindex, the hosting window as parent and rect as the object's position.
  Step("DoVerb(SHOW)", object->DoVerb(OLEIVERB_SHOW, nullptr, static_cast<IOleClientSite*>(&g_site),
                                      -1, window, &rect));
  IWebBrowser2* browser = nullptr;
  // Each following step runs only when its interface was returned.
  Step("QueryInterface(IWebBrowser2)",
       object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)));
  if (browser) Step("put_RegisterAsBrowser(TRUE)", browser->put_RegisterAsBrowser(VARIANT_TRUE));
  IOleInPlaceObject* in_place = nullptr;
  // This query is not logged as a step; when it fails, both SetObjectRects steps are skipped.
  object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&in_place));
  // Two pixels outside the window on every side: 640 by 480 becomes -2,-2,642,482, a 644 by 484
  // rectangle.
  const RECT grown = {-2, -2, 642, 482};
  if (in_place) Step("SetObjectRects", in_place->SetObjectRects(&grown, &grown));
  // Pumping between steps lets the control's posted and timed work run, so its site calls appear
  // before the next host step.
  Pump(300);

  ::SetWindowPos(window, nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER);
  // The window is now 500 by 300, so the grown rectangle is -2,-2,502,302.
  const RECT resized = {-2, -2, 502, 302};
  if (in_place) Step("SetObjectRects(resize)", in_place->SetObjectRects(&resized, &resized));
  Pump(200);

  const HWND inner = Innermost(window);
  ::SetFocus(inner);
  // E_FAIL means the hosting window has no child, so focus went to the hosting window itself;
  // SetFocus's own result is not reported.
  Step("SetFocus(innermost)", inner != window ? S_OK : E_FAIL);
  Pump(200);

  // The teardown, in the host's order.
  if (browser) {
    // Teardown order: stop registering as a browser, stop loading, then navigate to about:blank.
    Step("put_RegisterAsBrowser(FALSE)", browser->put_RegisterAsBrowser(VARIANT_FALSE));
    Step("Stop", browser->Stop());
    base::win::ScopedVariant url;
    // The ScopedVariant owns the BSTR and frees it when url leaves scope.
    V_VT(url.Get()) = VT_BSTR;
    V_BSTR(url.Get()) = ::SysAllocString(L"about:blank");
    // An empty variant fills all four optional Navigate2 arguments.
    VARIANT empty;
    ::VariantInit(&empty);
    Step("Navigate2(about:blank)", browser->Navigate2(url.Get(), &empty, &empty, &empty, &empty));
    // The blank navigation gets 500 ms before the browser interface is released.
    Pump(500);
    browser->Release();
  }
  // The in-place interface is released before the object is detached and closed.
  if (in_place) in_place->Release();
  Step("OleSetContainedObject(FALSE)", ::OleSetContainedObject(object, FALSE));
  // The client site is cleared before Close, so site calls logged after this line show what the
  // control does without a site.
  Step("SetClientSite(null)", object->SetClientSite(nullptr));
  Pump(100);
  Step("Close(NOSAVE)", object->Close(OLECLOSE_NOSAVE));
  object->Release();
  // Always logged as S_OK; the count Release returns is not checked.
  Step("Release", S_OK);
  ::DestroyWindow(window);
  // Lets the destruction messages be dispatched before the frame goes.
  Pump(100);
  ::DestroyWindow(frame);
  return 0;
}

}  // namespace

// OLE is set up for the probe inside a block, so it is torn down before "host done" is printed;
// exit code 2 when it fails.
int main() {
  int result = 0;
  {
    const base::win::ScopedOleInitializer ole;
    if (!ole.Succeeded()) return 2;
    result = RunProbe();
  }
  // "host done" appears only when every step that must succeed did.
  if (result == 0) Log("host done");
  return result;
}
