// A minimal container for a WebBrowser control, as a host writes one: a top-level window (left
// hidden: under Wine and Xvfb without a window manager, destroying a shown top-level window
// takes two seconds; clicks are posted, pictures drawn with OleDraw), the
// client site with in-place site and frame, the document host handler, the service provider
// with a download manager, the command target that receives the control's script and message
// commands, the ambient download control, a storage for OleCreate, and an event sink. Calls
// the control makes are written to a journal shared with the events, in order.
#ifndef TESSEL_TESTS_STANDIN_CONTROL_TEST_CONTAINER_H_
#define TESSEL_TESTS_STANDIN_CONTROL_TEST_CONTAINER_H_

#include <docobj.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <oleidl.h>
#include <windows.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "com_class.h"
#include "com_ptr.h"
#include "com_stubs.h"
#include "event_recorder.h"
#include "test_download_manager.h"

namespace standin::test {

class TestContainer final
    : public DispatchClass<TestContainer, Stubs<IOleClientSite>, Stubs<IOleInPlaceSite>,
                           Stubs<IOleInPlaceFrame>, Stubs<IDocHostUIHandler>, IServiceProvider,
                           Stubs<IOleCommandTarget>, IDispatch, Stubs<IStorage>> {
 public:
  // Creates the window and the control (OleCreate of CLSID_WebBrowser), shows it in place and
  // connects the event sink. Null when any step fails.
  [[nodiscard]] static ComPtr<TestContainer> Create(int width = 800, int height = 600);
  static std::span<const DispatchMember<TestContainer>> DispatchMembers();
  // Disconnects the sink, closes and releases the control, destroys the window.
  void Destroy();

  [[nodiscard]] IWebBrowser2* browser() const noexcept { return browser_.Get(); }
  [[nodiscard]] IOleObject* object() const noexcept { return object_.Get(); }
  [[nodiscard]] HWND window() const noexcept { return window_; }
  [[nodiscard]] EventRecorder& events() noexcept { return *events_; }
  [[nodiscard]] TestDownloadManager& downloads() noexcept { return *downloads_; }
  [[nodiscard]] std::vector<std::string>& journal() noexcept { return journal_; }
  // "Shell Embedding" > "Shell DocObject View" > "Internet Explorer_Server", or null.
  [[nodiscard]] HWND EmbeddingWindow() const;
  [[nodiscard]] HWND ServerWindow() const;

  // Navigate2 with a string address; the control's answer.
  HRESULT Navigate(const std::wstring& url, long flags = 0, const std::string* post = nullptr,
                   const std::wstring& headers = L"");
  // Pumps messages until the top-level DocumentComplete (or NavigateComplete2 when
  // complete is false) for an address starting with prefix has come; false after timeout.
  bool WaitForDocument(const std::wstring& prefix, DWORD timeout_ms = 15000);
  // Pumps messages until an event matches; false after timeout.
  bool WaitForEvent(const std::function<bool(const RecordedEvent&)>& match,
                    DWORD timeout_ms = 15000);
  // The top-level document, or null.
  [[nodiscard]] ComPtr<IHTMLDocument2> Document() const;

  // Behaviour of the container, set by tests.
  long download_control = 0x70;  // what the ambient DLCONTROL answers
  std::function<HRESULT(DWORD kind, POINT point, IUnknown* target, IDispatch* element)>
      on_context_menu;
  HRESULT message_result = S_OK;       // for OLECMDID_SHOWMESSAGE
  HRESULT script_error_result = S_OK;  // for OLECMDID_SHOWSCRIPTERROR
  bool wrap_drop_target = true;        // GetDropTarget gives a wrapper (else E_NOTIMPL)

  // What the container saw.
  int host_info_calls = 0;
  int ambient_calls = 0;
  std::wstring last_message_text;
  std::wstring last_error_message;
  std::vector<std::string> drop_calls;

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override;
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  // IOleWindow, IOleInPlaceSite, IOleInPlaceFrame
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnUIActivate() override;
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame,
                                             IOleInPlaceUIWindow** document, LPRECT position,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(WINBOOL) override;
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnableModeless(WINBOOL) override { return S_OK; }
  // IDocHostUIHandler
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD kind, POINT* point, IUnknown* target,
                                            IDispatch* element) override;
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override;
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                   IOleInPlaceFrame*, IOleInPlaceUIWindow*) override;
  HRESULT STDMETHODCALLTYPE HideUI() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UpdateUI() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(WINBOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(WINBOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, WINBOOL) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR*, DWORD) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget* control_target, IDropTarget** out) override;
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch**) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override;
  HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** out) override;
  // IServiceProvider
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** out) override;
  // IOleCommandTarget
  HRESULT STDMETHODCALLTYPE QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override {
    return OLECMDERR_E_NOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD id, DWORD option, VARIANT* in,
                                 VARIANT* out) override;
  // IStorage: only SetClass is needed by OleCreate.
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID) override { return S_OK; }

 private:
  TestContainer();
  ~TestContainer() override;
  [[nodiscard]] bool Start(int width, int height);

  HWND window_ = nullptr;
  ComPtr<IOleObject> object_;
  ComPtr<IWebBrowser2> browser_;
  ComPtr<EventRecorder> events_;
  ComPtr<TestDownloadManager> downloads_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  std::vector<std::string> journal_;
};

// Reads a property of an object by name through IDispatch (what hosts do with window.event).
[[nodiscard]] std::wstring DispatchText(IDispatch* object, const wchar_t* name);

}  // namespace standin::test

#endif  // TESSEL_TESTS_STANDIN_CONTROL_TEST_CONTAINER_H_
