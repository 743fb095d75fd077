// CWebBrowser: the container site of every WebBrowser control in the process. One static object;
// each view's hosting window hands its client-site and storage interfaces to OleCreate. The site
// answers the control with fixed values and forwards the calls that concern one view to the
// hosting window of the calling thread (each control thread names its window in a thread-local
// slot), so the controls of all views share it at once.
//
// Start-up, once, before any view: CWebBrowser::Instance().Start();
#ifndef TESSEL_EMBEDDING_WIN_C_WEB_BROWSER_H_
#define TESSEL_EMBEDDING_WIN_C_WEB_BROWSER_H_

#include <docobj.h>
#include <ole2.h>
#include <servprov.h>
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/win/critical_section.h"

class CBrowserWnd;
class CBrowserEvent;

class CWebBrowser final : public IOleClientSite,
                          public IOleInPlaceSite,
                          public IOleInPlaceFrame,
                          public IOleCommandTarget,
                          public IServiceProvider,
                          public IStorage {
 public:
  using EventSinkFactory = CBrowserEvent* (*)();

  // CGID_DocHostCommandHandler, IID_IDocHostUIHandler and IID_IDownloadManager (not in the import
  // libraries).
  static constexpr GUID kDocHostCommandHandler = {
      0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};
  static constexpr GUID kDocHostUIHandlerIid = {
      0xbd3f23c0, 0xd43e, 0x11cf, {0x89, 0x3b, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x1a}};
  static constexpr GUID kDownloadManagerIid = {
      0x988934a4, 0x064b, 0x11d3, {0xbb, 0x80, 0x00, 0x10, 0x4b, 0x35, 0xe7, 0xf9}};

  // The process's site; never destroyed (controls may call it until the process ends).
  [[nodiscard]] static CWebBrowser& Instance() noexcept;

  // Once: the event-sink factory, the thread-local slot of the hosting windows.
  void Start() noexcept;

  // Main thread: makes the hosting window's event sink, hands it the site and starts its control
  // thread in parent (the window is the one being created meanwhile). Returns the hosting
  // window's handle, or null when no control could be created.
  HWND AttachToView(CBrowserWnd& window, HWND parent, bool marshal, CBrowserWnd* opener);

  // The hosting window the calling thread's control belongs to: the thread-local slot, else the
  // window being created, else the active one; null when there is none.
  [[nodiscard]] CBrowserWnd* CurrentWindow() const noexcept;
  // The calling control thread's own window only.
  [[nodiscard]] CBrowserWnd* ThreadWindow() const noexcept;
  void SetThreadWindow(CBrowserWnd* window) noexcept;

  void SetActiveWindow(CBrowserWnd* window) noexcept { active_window_.store(window); }
  // Clears the active window when it is this one.
  void ClearActiveWindow(CBrowserWnd* window) noexcept;
  [[nodiscard]] CBrowserWnd* active_window() const noexcept { return active_window_.load(); }

  [[nodiscard]] base::CriticalSection& lock() noexcept { return lock_; }
  [[nodiscard]] bool ctrl_wheel_zoom() const noexcept { return ctrl_wheel_zoom_ != 0; }
  [[nodiscard]] bool filter_timer_messages() const noexcept { return filter_timer_messages_ != 0; }
  [[nodiscard]] bool switch_keyboard_layout() const noexcept {
    return switch_keyboard_layout_ != 0;
  }
  [[nodiscard]] HWND z_order_window() const noexcept { return z_order_window_; }
  void set_switch_keyboard_layout(bool on) noexcept { switch_keyboard_layout_ = on ? 1 : 0; }
  void set_event_sink_factory(EventSinkFactory factory) noexcept { event_sink_factory_ = factory; }
  // The document host handler and its ambient-property dispatch (not counted; static objects).
  void set_ui_handler(IUnknown* handler, IDispatch* ambient) noexcept {
    ui_handler_ = handler;
    ui_dispatch_ = ambient;
  }

  // IUnknown (shared by the six interfaces; no reference counting).
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** container) override;
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (of both the in-place site and the frame)
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                LPRECT position, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO frame_info) override;
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return E_NOTIMPL; }

  // IOleInPlaceUIWindow / IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return E_NOTIMPL; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return E_NOTIMPL; }

  // IOleCommandTarget
  STDMETHODIMP QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override {
    return OLECMDERR_E_NOTSUPPORTED;
  }
  STDMETHODIMP Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in,
                    VARIANT* out) override;

  // IServiceProvider
  STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override;

  // IStorage: only SetClass is answered (OleCreate calls it).
  STDMETHODIMP CreateStream(const OLECHAR*, DWORD, DWORD, DWORD, IStream**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP OpenStream(const OLECHAR*, void*, DWORD, DWORD, IStream**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD, IStorage**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP CopyTo(DWORD, const IID*, SNB, IStorage*) override { return E_NOTIMPL; }
  STDMETHODIMP MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Revert() override { return E_NOTIMPL; }
  STDMETHODIMP EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return E_NOTIMPL; }
  STDMETHODIMP DestroyElement(const OLECHAR*) override { return E_NOTIMPL; }
  STDMETHODIMP RenameElement(const OLECHAR*, const OLECHAR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*,
                               const FILETIME*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP SetClass(REFCLSID) override { return S_OK; }
  STDMETHODIMP SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }

  // Whether OLECMDID_SHOWMESSAGE with this text is dropped instead of shown.
  [[nodiscard]] static bool IsSuppressedMessage(const wchar_t* text) noexcept;

 private:
  CWebBrowser() noexcept = default;
  [[nodiscard]] HWND CurrentWindowHandle() const noexcept;
  [[nodiscard]] HRESULT ShowMessage(VARIANT* in, VARIANT* out) noexcept;

  std::atomic<CBrowserWnd*> active_window_ = nullptr;
  std::atomic<CBrowserWnd*> creating_window_ = nullptr;
  std::int32_t ctrl_wheel_zoom_ = 1;
  std::int32_t filter_timer_messages_ = 1;
  std::int32_t switch_keyboard_layout_ = 0;
  IUnknown* ui_handler_ = nullptr;
  IDispatch* ui_dispatch_ = nullptr;
  EventSinkFactory event_sink_factory_ = nullptr;
  HWND z_order_window_ = nullptr;
  base::CriticalSection lock_;
  DWORD tls_index_ = TLS_OUT_OF_INDEXES;
};

#endif  // TESSEL_EMBEDDING_WIN_C_WEB_BROWSER_H_
