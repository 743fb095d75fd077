// The stand-in WebBrowser control: the object OleCreate(CLSID_WebBrowser) gives the host. It is
// hosted like the real control (OLE object, in-place object, control, view object, persistent
// storage, connection points, command target, service provider), navigates its top-level frame
// and the page's frames, fires DWebBrowserEvents2 in the real control's order and calls its
// container where the real control does. Everything runs on the thread that created it.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_WEB_BROWSER_CONTROL_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_WEB_BROWSER_CONTROL_H_

#include <docobj.h>
#include <exdisp.h>
#include <ocidl.h>
#include <oleidl.h>
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "base/win/scoped_drag_drop_registration.h"
#include "base/win/scoped_menu.h"
#include "browser_events.h"
#include "com_class.h"
#include "com_stubs.h"
#include "connection_point.h"
#include "control_options.h"
#include "control_windows.h"
#include "frame.h"
#include "shown_menu.h"
#include "site_calls.h"
#include "travel_log.h"
#include "web_browser2_impl.h"

namespace standin {

class HtmlDocument;
class ControlDropTarget;
namespace page {
class Node;
}

// A request to open a new window: from a link with a target of _blank, a script, or the context
// menu's "Open in New Window".
struct NewWindowRequest {
  std::wstring url;
  unsigned long flags = 0;  // NWMF_*
  std::wstring context;     // the page asking
  std::wstring referrer;
};

// A download the control hands to the container's download manager.
struct DownloadRequest {
  std::wstring url;
  std::wstring method;  // as the request sent it; empty: POST with post data, else GET
  std::optional<std::string> post_data;  // present: a POST download
  std::wstring headers;
  std::wstring referrer;
};

class WebBrowserControl final
    : public ComClass<WebBrowserControl, WebBrowser2Impl<WebBrowserControl>, Stubs<IOleObject>,
                      Stubs<IOleInPlaceObject>, Stubs<IOleInPlaceActiveObject>, Stubs<IOleControl>,
                      Stubs<IViewObject2>, Stubs<IPersistStorage>, Stubs<IConnectionPointContainer>,
                      Stubs<IOleCommandTarget>, IServiceProvider> {
 public:
  [[nodiscard]] static base::win::ComPtr<WebBrowserControl> Create();

  // The number tests address this control by (1 for the first of the process).
  [[nodiscard]] int id() const noexcept { return id_; }
  [[nodiscard]] Frame& GetFrame() noexcept { return top_; }
  [[nodiscard]] BrowserEvents& events() noexcept { return events_; }
  [[nodiscard]] TravelLog& travel_log() noexcept { return travel_log_; }
  [[nodiscard]] ControlWindows& windows() noexcept { return windows_; }
  [[nodiscard]] const ControlWindows& windows() const noexcept { return windows_; }
  [[nodiscard]] SiteCalls& site() noexcept { return site_; }
  [[nodiscard]] ControlOptions& options() noexcept { return options_; }
  [[nodiscard]] const ControlOptions& options() const noexcept { return options_; }
  [[nodiscard]] IDispatch* TopDispatch() noexcept;
  // The ambient download control (DLCTL_*), as last read from the container.
  [[nodiscard]] long download_control() const noexcept { return download_control_; }
  [[nodiscard]] bool closed() const noexcept { return closed_; }

  // Frames by number, for load results that come back later.
  uint32_t RegisterFrame(Frame& frame);
  void UnregisterFrame(uint32_t id) noexcept;
  [[nodiscard]] Frame* FindFrame(uint32_t id) const noexcept;
  // Runs task later on the control's thread.
  void PostTask(std::function<void()> task);

  // A frame committed a new document: the container's host information and download control
  // are read again; for the top level the server window is replaced and registered for drops.
  void OnDocumentCommitted(Frame& frame, bool new_history_state);
  void OnTopDocumentComplete();
  // SetSecureLockIcon when the top-level page's security changes.
  void UpdateSecureState(const std::wstring& url);
  // CommandStateChange for back and forward after the history changed.
  void UpdateNavigationCommands();
  HRESULT TravelTo(int index);
  // RegisterAsDropTarget: registers the server window for drops or revokes it.
  void SetDropTargetRegistration(bool registered);
  void OpenNewWindow(const NewWindowRequest& request);
  void HandDownload(const DownloadRequest& request);
  // A script's alert (OLECMDID_SHOWMESSAGE) and a script error (OLECMDID_SHOWSCRIPTERROR).
  void ShowScriptMessage(HtmlDocument& document, const std::wstring& text);
  void ReportScriptError(HtmlDocument& document, const std::wstring& message, long line);
  // The context menu for a point of the server window (client coordinates).
  void ContextMenuAt(POINT client);
  [[nodiscard]] ShownMenu& shown_menu() noexcept { return shown_menu_; }
  // A page asked to close its window (window.close): WindowClosing, then the windows go.
  void CloseFromScript();
  // Commands of CGID_MSHTML, CGID_ShellDocView and the null group, shared by the control's
  // command target and its documents'.
  HRESULT ExecCommand(const GUID* group, DWORD id, DWORD option, VARIANT* in, VARIANT* out,
                      HtmlDocument* document);
  // The current top-level document, or null.
  [[nodiscard]] HtmlDocument* top_document() const noexcept;
  // The document and element under a point of the server window (client coordinates).
  struct Hit {
    HtmlDocument* document = nullptr;
    page::Node* element = nullptr;
    Frame* frame = nullptr;
  };
  [[nodiscard]] Hit HitTest(POINT client) const;
  void Repaint();
  // Follows a link the user clicked.
  void FollowLink(Frame& frame, HtmlDocument& document, page::Node& anchor, bool new_window);

  // Messages of the control's windows; true when handled.
  bool OnEmbeddingMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
  bool OnServerMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
  bool OnNotifyMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);

  // Handles one test-channel request on the control's thread; returns the reply text.
  std::string RunChannelCommand(const std::vector<std::string>& args);

  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR app, LPCOLESTR object) override;
  HRESULT STDMETHODCALLTYPE Close(DWORD save_option) override;
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG message, IOleClientSite* site, LONG index,
                                   HWND parent, LPCRECT position) override;
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** out) override;
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* connection) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD connection) override;
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;

  // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override;
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message) override;
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL active) override;
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL active) override;
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

  // IOleControl
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override;
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override;

  // IViewObject2
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspect_info,
                                 DVTARGETDEVICE* device, HDC target_dc, HDC dc, LPCRECTL bounds,
                                 LPCRECTL window_bounds,
                                 WINBOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR),
                                 ULONG_PTR cont_arg) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device,
                                      LPSIZEL size) override;

  // IPersist, IPersistStorage
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE InitNew(IStorage* storage) override;
  HRESULT STDMETHODCALLTYPE Load(IStorage* storage) override;
  HRESULT STDMETHODCALLTYPE Save(IStorage*, WINBOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }

  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

  // IOleCommandTarget
  HRESULT STDMETHODCALLTYPE QueryStatus(const GUID* group, ULONG count, OLECMD* commands,
                                        OLECMDTEXT* text) override;
  HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD id, DWORD option, VARIANT* in,
                                 VARIANT* out) override;

  // IServiceProvider
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** out) override;

 protected:
  void* QueryOther(REFIID iid) noexcept override;

 private:
  WebBrowserControl();
  ~WebBrowserControl() override;

  HRESULT ActivateInPlace(HWND parent_hint, LPCRECT position);
  HRESULT ActivateUI();
  void RegisterServerDropTarget(HWND server);
  void OnMouse(UINT message, POINT client);
  void Paint(HWND window);
  void LayOutTop();
  HRESULT RunAccelerator(const AcceleratorKey& key);
  HRESULT ExecMshtml(DWORD id, VARIANT* in, VARIANT* out);
  HRESULT ExecShellDocView(DWORD id, VARIANT* in, VARIANT* out);
  HRESULT ExecStandard(DWORD id, DWORD option, VARIANT* in, VARIANT* out, HtmlDocument* document);
  [[nodiscard]] base::win::ScopedMenu BuildEncodingMenu() const;

  int id_;
  SiteCalls site_;
  ControlWindows windows_;
  base::win::ComPtr<ConnectionPoint> events_point_;
  base::win::ComPtr<ConnectionPoint> old_events_point_;
  base::win::ComPtr<ConnectionPoint> property_point_;
  BrowserEvents events_;
  TravelLog travel_log_;
  ControlOptions options_;
  std::map<uint32_t, Frame*> frames_;  // declared before top_, which registers in it
  uint32_t next_frame_id_ = 1;
  Frame top_;
  base::win::ComPtr<IAdviseSink> advise_sink_;
  base::win::ComPtr<ControlDropTarget> own_drop_target_;
  base::win::ComPtr<IDropTarget> registered_drop_target_;
  // The server window the control's drop target is registered on.
  base::win::ScopedDragDropRegistration drop_registration_;
  long download_control_ = 0;
  long secure_state_ = 0;  // secureLockIconUnsecure
  bool in_place_active_ = false;
  bool ui_active_ = false;
  bool closed_ = false;
  int frozen_events_ = 0;
  SIZEL extent_{};
  std::wstring hover_url_;
  bool middle_pressed_ = false;  // a middle-button press reached the server window
  int back_enabled_ = -1;
  int forward_enabled_ = -1;
  // The element the last context menu was shown for (commands such as Open in New Window act
  // on it).
  base::win::ComPtr<HtmlDocument> menu_document_;
  page::Node* menu_element_ = nullptr;
  // The container's context menu while it is up over this control.
  ShownMenu shown_menu_{id_};
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_WEB_BROWSER_CONTROL_H_
