// CBrowserWnd: the window that hosts one WebBrowser control, and the control thread that owns
// both. Every view is a CBrowserWnd. The control thread creates a child window "Browser" (class
// "Container") in the browser's tab window, creates the control in place in it, runs the thread's
// message loop with its key and mouse pre-translation, and tears the control down again. Other
// threads reach the control only through this window's private messages (0x9400 to 0x9450,
// posted, or sent with a 6000 ms abort-if-hung time-out) and the marshalled commands; the
// control's events come back through the virtual operations below, which the view overrides.
//
// The window can be found and posted to by any process: a message that carries a record carries
// a WindowRecordRegistry key, and the commands that tear down or close act only on what this
// process started.
#ifndef TESSEL_HOSTING_WINDOW_C_BROWSER_WND_H_
#define TESSEL_HOSTING_WINDOW_C_BROWSER_WND_H_

#include <exdisp.h>
#include <ole2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/win/com_ptr.h"
#include "base/win/scoped_handle.h"
#include "embedding/win/x_drop.h"
#include "embedding/win/x_wnd.h"
#include "gfx/sk_bitmap.h"
#include "hosting_window/document_mode_prefixes.h"
#include "hosting_window/dom_links.h"
#include "hosting_window/page_finder.h"
#include "hosting_window/window_records.h"
#include "interception/c_download_manager.h"

class CBrowserEvent;
class CWebBrowser;

class CBrowserWnd : public XWnd, public XDrop {
 public:
  // Private window messages.
  static constexpr UINT kMsgCurrentUrl = 0x0FC5;
  static constexpr UINT kMsgAlive = 0x0FC3;
  static constexpr UINT kMsgMarshalRequest = 0x4401;
  static constexpr UINT kMsgControlWindowDestroyed = 0x9400;
  static constexpr UINT kMsgEventSink = 0x9402;
  static constexpr UINT kMsgCommand = 0x9403;
  static constexpr UINT kMsgExecWB = 0x9404;
  static constexpr UINT kMsgTextSize = 0x9405;
  static constexpr UINT kMsgZoomText = 0x9406;
  static constexpr UINT kMsgVisibility = 0x9407;
  static constexpr UINT kMsgNavigate = 0x9408;
  static constexpr UINT kMsgDestroyControl = 0x9409;
  static constexpr UINT kMsgDocumentCommand = 0x9410;
  static constexpr UINT kMsgFocus = 0x9411;
  static constexpr UINT kMsgResize = 0x9412;
  static constexpr UINT kMsgEncodingMenu = 0x9413;
  static constexpr UINT kMsgNavigation = 0x9414;
  static constexpr UINT kMsgMshtmlCommand = 0x9416;
  static constexpr UINT kMsgReloadKeyboardLayout = 0x9417;
  static constexpr UINT kMsgZoomPercent = 0x9419;
  static constexpr UINT kMsgGoBack = 0x9420;
  static constexpr UINT kMsgGoForward = 0x9421;
  static constexpr UINT kMsgFavIconDownloaded = 0x9422;
  static constexpr UINT kMsgEncodingCommand = 0x9423;
  static constexpr UINT kMsgReadEncoding = 0x9424;
  static constexpr UINT kMsgFind = 0x9425;
  static constexpr UINT kMsgStopFind = 0x9426;
  static constexpr UINT kMsgCaptureThumbnail = 0x9427;
  static constexpr UINT kMsgMarshalledCommand = 0x9450;
  // To the parent window after creation.
  static constexpr UINT kMsgCreatedToParent = 0x9081;
  static constexpr LPARAM kCreatedToParentMark = 0x1234;
  // 0x9414's lParam.
  static constexpr LPARAM kNavigationMark = 1234;
  // Marshalled commands: high word 2008, low word the command.
  static constexpr std::int32_t kMarshalledCommandTag = 2008;
  static constexpr DWORD kSendTimeoutMs = 6000;
  // Longest address the window keeps or navigates to (the control's own limit).
  static constexpr std::size_t kMaxUrlChars = 2083;

  enum Visibility : std::int32_t { kShown = 0, kNeither = 1, kHidden = 2 };

  CBrowserWnd();
  CBrowserWnd(const CBrowserWnd&) = delete;
  CBrowserWnd& operator=(const CBrowserWnd&) = delete;
  ~CBrowserWnd() override;

  // --- Virtual operations, in slot order after XWnd's (destructor, WindowProc, OnBeforeRefresh).
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
  [[nodiscard]] virtual std::int32_t GetRoutingId() const = 0;
  virtual void OnThumbnail(const SkBitmap& bitmap);
  virtual void OnScriptError(VARIANT* error);
  // The control showed its own error page for failed_url (may be empty when unknown).
  virtual void OnNavigateError(std::int32_t status, const std::wstring& failed_url);
  virtual std::int32_t QueryReserved7(std::intptr_t a, std::intptr_t b, std::int32_t* out);
  virtual void FocusServerWindow(std::int32_t unused);
  virtual void PostFocusServerWindow(std::int32_t flag);
  [[nodiscard]] virtual bool TearDownOnWindowDestroy();
  virtual bool Navigate(const std::wstring& url, bool in_new_window, bool delete_cache_entry,
                        bool force);
  virtual void OnSearchText(const std::wstring& text);
  virtual LRESULT RunMarshalledCommand(std::int32_t argument, std::int32_t code);
  virtual void OnDownloadUrl(const std::wstring& url, const std::wstring& referrer);
  virtual void Stop();
  virtual void StopNow();
  virtual void OnSecurityIcon(std::int32_t icon);
  virtual void RefreshCompletely();
  virtual HWND FindServerWindow();
  [[nodiscard]] virtual bool ShouldBrowseInControl(const std::wstring& url,
                                                   const std::wstring& referrer);
  virtual void OnFavIconFile(const std::wstring& url, std::int32_t id, const std::wstring& path);
  virtual void OnFavIconDownloaded(std::unique_ptr<FavIconDownloadRecord> download);
  virtual void OnTitleChange(const std::wstring& title);
  virtual void OnNavigateComplete(const std::wstring& url, bool new_entry, bool typed);
  virtual void OnStatusText(const std::wstring& text);
  virtual void OnDocumentComplete();
  virtual void OnFavIconUrl();
  virtual void OnControlThreadExit();
  virtual void OnInPageNavigate(const std::wstring& url);
  virtual void OnEncodingChange(std::string encoding);
  virtual void OnBookmarkPage(std::wstring url, std::wstring title);
  // Control thread, for the document host handler: the context menu of menu kind at a screen
  // point. E_NOTIMPL lets the control show its own standard menu.
  virtual HRESULT ShowContextMenu(DWORD kind, POINT point, IUnknown* command_target,
                                  IDispatch* element);
  // A find request's answer: the visible matches counted, the active one (1-based) and the
  // rectangle of the element that shows it (left, top, right, bottom; empty when none is shown).
  virtual void OnFindReply(std::int32_t request_id, std::int32_t matches, std::int32_t ordinal,
                           const RECT& rect);
  virtual bool NavigateNow(const std::wstring& url, bool in_new_window, bool delete_cache_entry,
                           const std::optional<std::string>& post_data,
                           const std::wstring& headers);
  virtual void Zoom(const std::wstring& percent_text, bool optical_allowed);
  virtual void OnCommand(WPARAM wparam, LPARAM lparam, bool* handled, bool forward);
  virtual void OnCreate();
  virtual bool CreateControl();
  virtual void DestroyControl();
  virtual void OnControlWindowDestroyed();
  virtual bool PreTranslateKey(const MSG& message);
  virtual bool OnMarshalRequest(MarshalRequest& request);
  virtual void ResizeTo(int width, int height);
  virtual void OnThreadStart();
  virtual void OnThreadEnd();
  // Control thread, from the subclassed server window: the page took the keyboard focus (got), or
  // gave it to a window outside this hosting window (!got). Nothing at this level.
  virtual void OnPageFocusChange(bool got);
  // --- Added after the slots above.
  // Control thread (the event sink, for a page that opens a window): the new window's control,
  // or null when no window is to be opened.
  [[nodiscard]] virtual base::win::ComPtr<IDispatch> RequestWindowForPage(bool popup);
  // The site's IServiceProvider asks the calling thread's window for its download manager.
  virtual HRESULT QueryDownloadManager(void** out);
  // Control thread, for the context menu: the browser's back and forward state of this view;
  // false when it could not be asked.
  virtual bool QueryHistoryState(bool* back, bool* forward);
  // The find-in-page and find-reset commands of 0x9425 / 0x9426 and the encoding, thumbnail and
  // history messages belong to the navigation and page code; these are their entries.
  virtual void OnFindRequest(std::unique_ptr<FindRequestRecord> request);
  virtual void OnStopFind();
  virtual void OnZoomPercent(std::int32_t percent);
  virtual void OnCaptureThumbnail();
  virtual void OnReadEncoding();
  virtual LRESULT OnEncodingMenu();

  // --- Creation (main thread, through CWebBrowser::AttachToView).
  void AttachSite(CBrowserEvent* sink, CWebBrowser* site, bool marshal, CBrowserWnd* opener);
  // Starts the control thread in parent and waits for its control; the window, or null.
  HWND StartControlThread(HWND parent, CWebBrowser* site);

  // Main thread, before the control thread starts: where 0x9400 and 0x9401 go.
  void set_main_thread_window(HWND window) noexcept { main_thread_window_.store(window); }
  [[nodiscard]] HWND main_thread_window() const noexcept { return main_thread_window_.load(); }

  // Any thread: the pending size, applied when the window is created.
  void SetPendingSize(int width, int height) noexcept;
  void ClearPendingSize() noexcept;

  // Any thread: the current URL (under the site's lock).
  [[nodiscard]] std::wstring GetCurrentUrl() const;
  // Control thread: a new current URL; also decides the document mode.
  void SetCurrentUrl(const std::wstring& url);

  // Starts closing: marks the window closing, hands the control thread to the watchdog and asks
  // the control thread to tear down. False when it was closing already.
  bool BeginClose();

  // The marshalled IDispatch stream of a control created for another thread; empty afterwards.
  [[nodiscard]] base::win::ComPtr<IStream> TakeDispatchStream();

  // The popup flag: 1 only while the context menu's Open in New Window runs, so that the new
  // window it causes is requested as a pop-up window.
  [[nodiscard]] std::uint16_t popup_flag() const noexcept { return popup_flag_.load(); }
  void set_popup_flag(std::uint16_t flag) noexcept { popup_flag_.store(flag); }
  [[nodiscard]] bool closing() const noexcept { return closing_.load(); }
  [[nodiscard]] bool destroyed_by_page() const noexcept { return destroyed_by_page_.load(); }
  [[nodiscard]] std::int32_t visibility() const noexcept { return visibility_.load(); }
  void set_visibility(std::int32_t state) noexcept { visibility_.store(state); }
  [[nodiscard]] HWND parent_window() const noexcept { return parent_hwnd_.load(); }
  void set_parent_window(HWND parent) noexcept { parent_hwnd_.store(parent); }
  [[nodiscard]] HWND root_window() const noexcept { return root_window_.load(); }
  [[nodiscard]] DWORD control_thread_id() const noexcept { return control_thread_id_.load(); }
  [[nodiscard]] HANDLE control_thread() const noexcept { return control_thread_.Get(); }
  [[nodiscard]] bool document_mode() const noexcept { return document_mode_.load(); }
  [[nodiscard]] HWND server_window() const noexcept { return server_window_; }
  [[nodiscard]] CBrowserEvent* event_sink() const noexcept { return event_sink_.get(); }
  [[nodiscard]] IWebBrowser2* browser() const noexcept { return browser_.Get(); }

  // The property naming the hosting window on its window (read by the window-position hook).
  static constexpr wchar_t kBrowserPtrProperty[] = L"BROWSER_PTR";
  static constexpr wchar_t kServerWindowProperty[] = L"Varlowen_BrowserWndProc";

  // The key and mouse pre-translation of the control thread's loop; true when consumed.
  bool PreTranslateMessage(MSG& message);
  bool PreTranslateMouse(MSG& message);
  // The link under a mouse message's point: its address made absolute, or kInPage, or kNone.
  [[nodiscard]] dom_links::LinkTarget LinkUnderCursor(const MSG& message, std::wstring* url);

  // --- For the control's event sink (control thread).
  // The title a page's TitleChange shows ("about:blank" while showing about:blank, else text),
  // stored as the display text (at most 259 characters) when it differs from it: the stored
  // text, or nothing when it is unchanged or the window is closing.
  [[nodiscard]] std::optional<std::wstring> AcceptTitle(const std::wstring& text);
  // A Ctrl-click less than 1000 ms ago, taken once: the link it started opens in a new tab.
  [[nodiscard]] bool TakeRecentCtrlClick() noexcept;
  // The first completed navigation gives the control the input focus, once.
  void UiActivateOnce();
  // A new document gets the zoom the user chose for the view (when other than 100%).
  void ReapplyZoom();
  // A top-level navigation completed: history steps count again from the entry it shows.
  void EndHistoryTravel() noexcept { travel_offset_ = 0; }
  // Any thread: the display text (under the site's lock).
  [[nodiscard]] std::wstring display_text() const;

  // --- Drops the control refused (XDrop; control thread). Dropped files open in new tabs, as do
  // dropped links and addresses; dropped words are searched for.
  HRESULT Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
  // Opens dropped text: the browser's drag prefixes removed, words searched for, anything else
  // opened in a new tab as an address (shortcut files as their targets).
  void OpenDroppedText(std::wstring_view text);
  // Control thread, for the document host handler: the drop target this view gives its control,
  // wrapping the control's own (may be null).
  [[nodiscard]] HRESULT WrapDropTarget(IDropTarget* control_target, IDropTarget** out) noexcept;
  // Whether the installed engine zooms optically (versions 7 and 8); set once at start-up, before
  // any control thread runs. Otherwise zoom is the page body's style zoom.
  static void SetOpticalZoomAvailable(bool available) noexcept;

  // Whether a document URL is one of the control's own error pages.
  [[nodiscard]] static bool IsControlErrorPage(const std::wstring& url);

 protected:
  // Control thread: the show / hide of 0x9407.
  void SetVisibility(std::int32_t state);
  // The window's in-place rectangle follows its client rectangle, grown by 2 pixels each side.
  void LayoutControl(int width, int height);
  // Control thread: posts a notice to the main thread's window; false when it did not go.
  bool PostToMainThread(UINT message, WPARAM wparam, LPARAM lparam) const noexcept;
  [[nodiscard]] CWebBrowser* site() const noexcept { return site_; }
  // Any thread: the opener's address copied at creation is no longer needed.
  void ForgetOpenerUrl() noexcept;
  // Control thread: the control's document, or null.
  [[nodiscard]] base::win::ComPtr<IDispatch> Document() const;

 private:
  static unsigned __stdcall ControlThreadMain(void* self) noexcept;
  static LRESULT CALLBACK ServerWindowProc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) noexcept;
  static void OnWatchdogExpired(void* self);
  void RunControlThread() noexcept;
  void RunMessageLoop() noexcept;
  void ResetForRetry() noexcept;
  void RestoreServerWindow() noexcept;
  void SaveKeyboardLayout() noexcept;
  void ReloadKeyboardLayout() noexcept;
  [[nodiscard]] bool OffControlThread() const noexcept;
  LRESULT PostMarshalledCommand(std::int32_t argument, std::int32_t command);
  bool ControlWindowDestroyedNotice(WPARAM wparam, LPARAM lparam);
  void PumpUntilTeardownDone();
  void PumpPending();
  void ReleaseWatchHandle(bool closed_by_watchdog) noexcept;
  void ExecOnDocument(const GUID& group, DWORD command);
  // One history step (0x9420 / 0x9421) from where the previous steps left the control.
  bool TravelOneStep(int step);
  LRESULT HandleTextSize(WPARAM wparam, LPARAM lparam);
  // A dropped file opened in a new tab: shortcut files as their targets.
  void OpenDroppedFile(const std::wstring& path);
  // The new tab's address for a dropped address; empty when it is refused.
  [[nodiscard]] std::wstring DroppedAddress(std::wstring_view text) const;

  base::win::ScopedHandle control_thread_;
  std::atomic<DWORD> control_thread_id_ = 0;
  std::atomic<HWND> parent_hwnd_ = nullptr;
  std::atomic<HWND> root_window_ = nullptr;
  std::atomic<HWND> main_thread_window_ = nullptr;
  std::int32_t window_identifier_ = -1;
  RECT initial_window_rect_{};
  CWebBrowser* site_ = nullptr;
  std::atomic<bool> ui_activation_pending_ = true;
  std::unique_ptr<CBrowserEvent> event_sink_;
  base::win::ComPtr<IOleObject> ole_object_;
  base::win::ComPtr<IWebBrowser2> browser_;
  base::win::ComPtr<IDispatch> dispatch_;
  base::win::ComPtr<IOleInPlaceActiveObject> active_object_;
  bool marshal_ = false;
  base::win::ComPtr<IStream> dispatch_stream_;  // under the site's lock
  CBrowserWnd* opener_ = nullptr;
  HWND server_window_ = nullptr;
  WNDPROC server_previous_proc_ = nullptr;
  std::wstring current_url_;        // under the site's lock
  std::wstring display_text_;       // under the site's lock
  std::wstring opener_url_;         // under the site's lock
  bool opener_url_copied_ = false;  // under the site's lock
  std::wstring zoom_text_ = L"100%";
  PageFinder finder_;  // control thread
  std::atomic<bool> document_mode_ = false;
  std::atomic<std::int32_t> visibility_ = kHidden;
  std::atomic<bool> closing_ = false;
  std::atomic<std::uint16_t> popup_flag_ = 0;
  std::atomic<bool> destroyed_by_page_ = false;
  bool left_for_about_blank_ = false;
  bool showing_about_blank_ = false;
  std::atomic<std::uint64_t> pending_size_ = 0;  // width << 32 | height, 0: none
  bool key_command_seen_ = false;
  bool ctrl_click_ = false;
  DWORD ctrl_click_time_ = 0;
  bool middle_click_converted_ = false;
  POINT last_left_click_{};
  std::int32_t timer_counter_ = 0;
  std::atomic<std::uint32_t> destroyed_notice_token_ = 0;
  base::win::ScopedHandle watch_handle_;  // the watchdog's copy of the thread handle
  bool teardown_started_ = false;         // control thread
  // Control thread: history steps asked for since the last top-level commit (back negative).
  int travel_offset_ = 0;
  // The control's download-manager service for this window (control thread).
  CDownloadManager download_manager_{this};
};

#endif  // TESSEL_HOSTING_WINDOW_C_BROWSER_WND_H_
