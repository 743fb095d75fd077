// RenderView_IE: the view of one tab. It is a RenderWidget_IE (the browser's side: routed
// messages, Send) and a CBrowserWnd (the hosting window and its control thread), so one object
// takes the browser's messages on the main thread and the control's events on its control thread.
//
// Views are created by the browser (ViewMsg_CreateView) or for a page that opens a window
// (0x9401 from the opener's control thread). The process-wide view set lists every initialised,
// not yet closed view, for the visitors (ViewMsg_ZoomHostViews).
//
// Lifetime (main thread): created (local + route references) -> initialised (in the view set) ->
// control thread running -> closing (out of the set, control torn down on its thread) -> control
// thread ended (its one exit notice drops the route's reference) -> destroyed once the posted
// close task has also run.
#ifndef TESSEL_HOST_WIN_RENDER_VIEW_IE_H_
#define TESSEL_HOST_WIN_RENDER_VIEW_IE_H_

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/ref_counted.h"
#include "base/win/critical_section.h"
#include "host/navigation_host.h"
#include "host/view_navigation.h"
#include "host/win/live_view.h"
#include "host/win/new_window_request.h"
#include "host/win/render_widget_ie.h"
#include "hosting_window/c_browser_wnd.h"
#include "ipc/messages/find_options.h"
#include "ipc/messages/page_prefs.h"
#include "ipc/messages/view_msg_close_page_params.h"
#include "ipc/messages/view_msg_navigate_params.h"
#include "url/gurl.h"

class RenderViewVisitor_IE;
struct ViewMsg_CreateView_Params;

class RenderView_IE : public RenderWidget_IE,
                      public CBrowserWnd,
                      public LiveView,
                      private NavigationHost {
 public:
  // Shared by a view and the views it opens; the last view of the group frees it.
  struct ViewGroup {
    int references = 0;
    int live_views = 0;
  };

  // Main thread: a view with its control. opener_id MSG_ROUTING_NONE for views of the browser
  // (set up at once); group null for a new group. The returned reference is the caller's.
  static base::RefPtr<RenderView_IE> Create(ChildThread_IE* render_thread, HWND parent,
                                            std::int32_t opener_id, const PagePrefs& prefs,
                                            ViewGroup* group, std::int32_t routing_id,
                                            std::int64_t creation_cookie, bool marshal,
                                            CBrowserWnd* opener_window);

  // Main thread, ViewMsg_CreateView.
  static void CreateFromBrowser(ChildThread_IE* render_thread,
                                const ViewMsg_CreateView_Params& params);

  // Main thread, 0x9401: a view for the window the page of this view opens. 1 when the opener's
  // control received it, 0 when there is none.
  LRESULT CreateWindowForControl(NewWindowRequest& request);

  // The view set, in its order; the walk stops when a visitor returns false.
  static void ForEachView(RenderViewVisitor_IE& visitor);
  [[nodiscard]] static std::size_t ViewCount();

  // The show policy of a window the page opened, from the keys held and the popup flag.
  [[nodiscard]] static std::int32_t ShowPolicy(bool popup, bool ctrl, bool shift) noexcept;
  // The disposition a show policy asks for.
  [[nodiscard]] static std::int32_t DispositionForPolicy(std::int32_t policy) noexcept;

  // --- RenderWidget_IE overrides.
  ~RenderView_IE() override;
  void ReceiveMessage(const IPC::Message& message) override;
  void ScheduleClose() override;
  void Show(std::int32_t policy) override;
  void OnCloseView() override;
  void OnSetFocus(bool enable) override;
  void OnAttachToParent(std::int32_t parent_window) override;
  void OnResizeView(const gfx::Size& new_size, const gfx::Rect& resize_corner_rect) override;
  // --- Slots appended to the widget's.
  virtual void OnDocViewCommand();
  virtual void OnViewSource();
  virtual void RecordUserAction(const std::string& action);
  virtual void PrefetchDns(const std::vector<std::string>& host_names);
  virtual void Reserved25();
  virtual void DidStartLoading();
  virtual void DidStopLoading();
  virtual std::vector<std::int32_t> Reserved28();

  // --- CBrowserWnd overrides.
  // (Also LiveView's.)
  [[nodiscard]] std::int32_t GetRoutingId() const noexcept override { return routing_id_; }
  void OnControlThreadExit() override;
  void OnPageFocusChange(bool got) override;
  void OnCreate() override;
  bool PreTranslateKey(const MSG& message) override;
  void ResizeTo(int width, int height) override;
  [[nodiscard]] base::win::ComPtr<IDispatch> RequestWindowForPage(bool popup) override;
  // Navigation: commits, frame navigations, the page's reports, failures, links that must open in
  // the browser.
  void OnNavigateComplete(const std::wstring& url, bool new_entry, bool typed) override;
  void OnInPageNavigate(const std::wstring& url) override;
  void OnDocumentComplete() override;
  void OnEncodingChange(std::string encoding) override;
  void OnFindReply(std::int32_t request_id, std::int32_t matches, std::int32_t ordinal,
                   const RECT& rect) override;
  void OnNavigateError(std::int32_t status, const std::wstring& failed_url) override;
  void OnTitleChange(const std::wstring& title) override;
  // Page pictures and icons (control thread).
  void OnThumbnail(const SkBitmap& bitmap) override;
  void OnFavIconUrl() override;
  void OnFavIconFile(const std::wstring& url, std::int32_t id, const std::wstring& path) override;
  void OnStatusText(const std::wstring& text) override;
  // Words dropped on the view: the browser searches for them.
  void OnSearchText(const std::wstring& text) override;
  void OnSecurityIcon(std::int32_t icon) override;
  void OnDownloadUrl(const std::wstring& url, const std::wstring& referrer) override;
  void OnBookmarkPage(std::wstring url, std::wstring title) override;
  bool QueryHistoryState(bool* back, bool* forward) override;
  [[nodiscard]] bool ShouldBrowseInControl(const std::wstring& url,
                                           const std::wstring& referrer) override;
  bool Navigate(const std::wstring& url, bool in_new_window, bool delete_cache_entry,
                bool force) override;

  // --- LiveView.
  void AddReference() override { AddRef(); }
  void DropReference() override { Release(); }
  void OnControlThreadEnded(bool close) override;

  [[nodiscard]] const PagePrefs& creation_prefs() const noexcept { return creation_prefs_; }
  [[nodiscard]] std::int64_t creation_cookie() const noexcept { return creation_cookie_; }
  [[nodiscard]] GURL error_page_base_url() const { return navigation_.error_page_base(); }
  [[nodiscard]] std::int32_t page_id() const { return navigation_.page_id(); }

 private:
  RenderView_IE(ChildThread_IE* render_thread, const PagePrefs& prefs,
                std::int64_t creation_cookie);
  void Init(HWND parent, std::int32_t opener_id, ViewGroup* group, std::int32_t routing_id,
            bool marshal, CBrowserWnd* opener_window);
  bool DispatchViewMessage(const IPC::Message& message);
  void LeaveViewSet();

  // Handlers of the view's table.
  void OnPrint();
  void OnNavigate(const ViewMsg_Navigate_Params& params);
  void OnStop();
  void OnStopFind(std::int32_t unused);
  void OnFind(std::int32_t request_id, const std::u16string& text, const FindOptions& options);
  void OnZoom(std::int32_t step);
  void OnSetPendingUrlZoom(const GURL& url, std::int32_t level);
  void OnSetPageEncoding(const std::string& encoding);
  void OnReloadCurrentUrl();
  void OnSkipPageIds(std::int32_t count);
  void OnTargetUrlAck();
  void OnSetErrorPageBaseUrl(const GURL& url);
  void OnCaptureThumbnail(const GURL& url);
  void OnGetApplicationInfo(std::int32_t page_id);
  void OnFetchFavIcon(std::int32_t id, const GURL& url, std::int32_t size);
  void OnShouldClose();
  void OnClosePage(const ViewMsg_ClosePage_Params& params);

  // Control thread: the length of the document's all collection (0 when it cannot be read).
  [[nodiscard]] std::int32_t DocumentElementCount();
  // Sends ViewHostMsg_OpenURL: the browser opens url elsewhere, as the show policy asks.
  void OpenInBrowser(const GURL& url, const GURL& referrer, std::int32_t policy);

  // NavigationHost (called with the navigation lock held).
  std::string CurrentAddress() override;
  void SetCurrentAddress(const std::string& url) override;
  void SendFrameNavigate(const std::string& url, std::int32_t page_id,
                         std::int32_t transition) override;
  void SendDidStartLoading() override;
  void SendDisplayTextAsTitle(std::int32_t page_id) override;
  void PostGoBack() override;
  void PostGoForward() override;

  ViewNavigation navigation_;
  // The link under the mouse, flow-controlled by the browser's ViewMsg_TargetUrlAck: the control
  // thread reports, the main thread acknowledges.
  base::CriticalSection target_url_lock_;
  std::int32_t target_url_state_ = 0;  // 0 idle, 1 sent, 2 sent and another queued
  GURL last_target_url_;
  GURL queued_target_url_;
  // The browser's thumbnail request (main thread) until a picture is sent (control thread).
  base::CriticalSection thumbnail_lock_;
  GURL thumbnail_url_;
  bool thumbnail_requested_ = false;
  std::int32_t zoom_level_ = 0;  // main thread
  // Written by the main thread, taken by the control thread when a page has loaded.
  base::CriticalSection pending_url_zooms_lock_;
  std::map<std::string, std::int32_t> pending_url_zooms_;
  bool user_gesture_ = true;
  PagePrefs creation_prefs_;
  std::int64_t creation_cookie_;
  ViewGroup* view_group_ = nullptr;
  bool counted_in_group_ = false;
  bool in_view_set_ = false;
};

#endif  // TESSEL_HOST_WIN_RENDER_VIEW_IE_H_
