/*
 * Implements the page view: a RenderWidget_IE that hosts the embedded browser control, takes the
 * browser's view messages and turns them into messages posted to the control's window, and reports
 * the control's events back to the browser as ViewHost messages. Work runs on two threads: the
 * main thread dispatches messages, and some hosting-window overrides run on the control thread.
 * State that both threads touch (the target URL flow, the thumbnail request, pending zooms) has a
 * lock of its own. Creation registers the route, takes a reference for it and joins the live and
 * view sets; closing, the control thread's end or destruction leaves the view set. Data too large
 * for a message's parameters goes through WindowRecordRegistry, keyed by window, and is taken back
 * if the post fails.
 */
#include "host/win/render_view_ie.h"

#include <mshtml.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>

#include <wininet.h>

#include "base/win/clock.h"
#include "base/win/ordinal_text.h"
#include "base/win/scoped_bstr.h"
#include "base/win/scoped_icon.h"
#include "base/win/text_conversion.h"
#include "base/win/wide.h"
#include "embedding/win/c_web_browser.h"
#include "host/error_page_url.h"
#include "host/find_throttle.h"
#include "host/navigation_url.h"
#include "host/page_encoding.h"
#include "host/page_id_source.h"
#include "host/page_picture.h"
#include "host/win/child_thread_ie.h"
#include "host/win/live_view_set.h"
#include "host/win/process_globals.h"
#include "host/win/render_view_visitor_ie.h"
#include "host/zoom_level.h"
#include "hosting_window/dom_links.h"
#include "hosting_window/favicon_download.h"
#include "hosting_window/page_picture_capture.h"
#include "hosting_window/window_record_registry.h"
#include "interception/browser_bridge.h"
#include "ipc/ipc_dispatch.h"
#include "ipc/messages/thumbnail_score.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/messages/view_messages.h"

namespace {

constexpr WPARAM kPrintCommand = 6;  // OLECMDID_PRINT
// wParam of the kMsgDocumentCommand post that opens the control's own source window.
constexpr WPARAM kViewSourceCommand = 2;
// Low word of the command that RunMarshalledCommand runs for ViewMsg_DocViewCommand.
constexpr std::int32_t kDocViewCommand = 1;

// Every initialised view that is not closing, in address order. Main thread only; never
// destroyed, as views may outlive static destruction.
std::set<RenderView_IE*>& ViewSet() {
  static auto* const views = new std::set<RenderView_IE*>();
  return *views;
}

// Messages that are read and dropped.
template <class Msg>
bool ReadAndDrop(RenderView_IE& /*view*/, const IPC::Message& message) {
  // Returns whether the parameters could be read; the values themselves are discarded.
  typename Msg::Param params;
  return Msg::Read(message, &params);
}

HWND ToHwnd(std::uint32_t handle) {
  // Handles arrive as 32-bit values; widening through uintptr_t zero-extends them to a
  // pointer-sized HWND.
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

// The high bit of GetKeyState is set while the key is down, as seen by the calling thread's input
// state.
bool KeyHeld(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// A form post's content type, as the control expects it in its headers.
constexpr wchar_t kFormPostHeaders[] = L"Content-Type:application/x-www-form-urlencoded\r\n";
// Titles longer than this are cut.
constexpr std::size_t kMaxTitleChars = 4096;
// The browser's answer to ViewHostMsg_QueryEngine that keeps an address in this engine.
constexpr std::int32_t kThisEngine = 2;
// Show policies of links that open elsewhere.
constexpr std::int32_t kBackgroundTabPolicy = 3;
// Policies index kDispositions in DispositionForPolicy, so 3 gives NEW_BACKGROUND_TAB and 4 gives
// NEW_FOREGROUND_TAB.
constexpr std::int32_t kForegroundTabPolicy = 4;

// The GURL may come out invalid; callers that depend on the address check validity or scheme
// themselves.
GURL UrlOf(std::wstring_view text) { return GURL(base::win::AsU16(text)); }

// The distance from low to high, 0 when high is not past low (whatever the page reports).
int Extent(LONG low, LONG high) {
  // The difference is taken in 64 bits so that it cannot overflow. For example, high 2147483647
  // and low -10 give 2147483657, which is clamped to INT32_MAX; high 5 and low 9 give -4, which is
  // clamped to 0.
  const std::int64_t extent = static_cast<std::int64_t>(high) - low;
  return static_cast<int>(std::clamp<std::int64_t>(extent, 0, INT32_MAX));
}

}  // namespace

// --- Creation ------------------------------------------------------------------------------------

RenderView_IE::RenderView_IE(ChildThread_IE* render_thread, const PagePrefs& prefs,
                             std::int64_t creation_cookie)
    : RenderWidget_IE(render_thread),
      navigation_(*this, PageIdSource::Process()),
      creation_prefs_(prefs),
      creation_cookie_(creation_cookie) {}

// Creation has two steps: the constructor only stores values, and Init does the registration that
// hands out this. The returned RefPtr and the route's own reference both keep the view alive.
base::RefPtr<RenderView_IE> RenderView_IE::Create(ChildThread_IE* render_thread, HWND parent,
                                                  std::int32_t opener_id, const PagePrefs& prefs,
                                                  ViewGroup* group, std::int32_t routing_id,
                                                  std::int64_t creation_cookie, bool marshal,
                                                  CBrowserWnd* opener_window) {
  base::RefPtr<RenderView_IE> view(new RenderView_IE(render_thread, prefs, creation_cookie));
  view->Init(parent, opener_id, group, routing_id, marshal, opener_window);
  return view;
}

void RenderView_IE::CreateFromBrowser(ChildThread_IE* render_thread,
                                      const ViewMsg_CreateView_Params& params) {
  // The result is discarded; the reference Init takes for the route keeps the view alive. With
  // MSG_ROUTING_NONE as opener, Init marks the view shown, so a later Show sends nothing.
  static_cast<void>(Create(render_thread, ToHwnd(params.parent_window), IPC::MSG_ROUTING_NONE,
                           params.page_prefs, nullptr, params.routing_id, params.creation_cookie,
                           false, nullptr));
}

void RenderView_IE::Init(HWND parent, std::int32_t opener_id, ViewGroup* group,
                         std::int32_t routing_id, bool marshal, CBrowserWnd* opener_window) {
  if (opener_id != IPC::MSG_ROUTING_NONE) opener_id_ = opener_id;
  // A view that joins a group adds a reference and counts as live in it. A view with no group
  // starts one of its own with one reference and zero live views, and counted_in_group_ stays
  // false so the destructor does not lower live_views for it.
  if (group) {
    ++group->references;
    ++group->live_views;
    counted_in_group_ = true;
  } else {
    group = new ViewGroup{1, 0};
  }
  view_group_ = group;
  routing_id_ = routing_id;
  // The route is registered before the control is attached, so messages for the id find this view
  // from the start.
  render_thread_->RegisterRoute(routing_id_, this);
  AddRef();  // the route's
  LiveViewSet::Add(this);
  // The parent handle is kept in 32 bits, the width ToHwnd widens back from.
  const auto parent_handle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(parent));
  // Only a view with no opener is marked shown and set up here. A page-opened view keeps did_show_
  // false, so its first Show sends ViewHostMsg_ShowView once.
  if (opener_id == IPC::MSG_ROUTING_NONE) {
    did_show_ = true;
    FinishSetup(parent_handle);
  }
  parent_window_ = parent_handle;
  // Before the control thread exists: its exit notice goes here.
  set_main_thread_window(render_thread_->hwnd());
  // AttachToView may return null; the view still joins the view set then.
  const HWND window = CWebBrowser::Instance().AttachToView(*this, parent, marshal, opener_window);
  if (window) {
    DWORD_PTR result = 0;
    // If the control window hangs or does not answer within kSendTimeoutMs, the visibility is
    // recorded directly instead.
    if (!::SendMessageTimeoutW(window, kMsgVisibility, kShown, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                               &result)) {
      // Its timers are not thinned out even so.
      set_visibility(kShown);
    }
  }
  ViewSet().insert(this);
  in_view_set_ = true;
}

RenderView_IE::~RenderView_IE() {
  // LeaveViewSet checks in_view_set_, so a view already removed by OnCloseView or
  // OnControlThreadEnded is not erased twice.
  LiveViewSet::Remove(this);
  LeaveViewSet();
  // Whichever member drops the last reference frees the group; live_views is lowered only by views
  // that raised it in Init.
  if (view_group_) {
    if (counted_in_group_) --view_group_->live_views;
    if (--view_group_->references == 0) delete view_group_;
  }
}

// --- Views opened by a page ----------------------------------------------------------------------

std::int32_t RenderView_IE::ShowPolicy(bool popup, bool ctrl, bool shift) noexcept {
  // Results index DispositionForPolicy's table: a popup or Shift alone gives 5 (NEW_WINDOW),
  // Ctrl+Shift gives 4 (NEW_FOREGROUND_TAB), Ctrl alone gives 3 (NEW_BACKGROUND_TAB) and no keys
  // give 4.
  if (popup) return 5;
  if (ctrl) return shift ? 4 : 3;
  if (shift) return 5;
  return 4;
}

std::int32_t RenderView_IE::DispositionForPolicy(std::int32_t policy) noexcept {
  static constexpr std::int32_t kDispositions[] = {
      IGNORE_ACTION,      SAVE_TO_DISK, CURRENT_TAB, NEW_BACKGROUND_TAB,
      NEW_FOREGROUND_TAB, NEW_WINDOW,   NEW_POPUP};
  // Any policy outside 0 to 6, such as -1 or 7, maps to IGNORE_ACTION.
  if (policy < 0 || policy >= static_cast<std::int32_t>(std::size(kDispositions))) {
    return IGNORE_ACTION;
  }
  return kDispositions[policy];
}

// Runs on the main thread for a request from the opener's control thread. It returns 1 only when
// the stream reached the waiting opener; on every 0, the opener's Finish finds no stream.
LRESULT RenderView_IE::CreateWindowForControl(NewWindowRequest& request) {
  ViewHostMsg_CreateWindow_Params params;
  params.opener_id = routing_id_;
  params.creation_cookie = creation_cookie_;
  std::int32_t new_routing_id = IPC::MSG_ROUTING_NONE;
  std::int64_t new_cookie = 0;
  // A failed send may leave the out-parameter unset, so it is reset. A browser answer of
  // MSG_ROUTING_NONE also ends the request here without a view.
  if (!render_thread_->Send(
          std::make_unique<ViewHostMsg_CreateWindow>(params, new_routing_id, new_cookie))) {
    new_routing_id = IPC::MSG_ROUTING_NONE;
  }
  if (new_routing_id == IPC::MSG_ROUTING_NONE) return 0;
  // The new view joins this view's group and is created with marshal set and this view as its
  // opener window.
  const base::RefPtr<RenderView_IE> view =
      Create(render_thread_, ToHwnd(parent_window_), routing_id_, creation_prefs_, view_group_,
             new_routing_id, new_cookie, true, this);
  // The modifier keys are read from the main thread's key state at the moment the request is
  // handled.
  view->Show(ShowPolicy(request.popup(), KeyHeld(VK_CONTROL), KeyHeld(VK_SHIFT)));
  base::win::ComPtr<IStream> stream = view->TakeDispatchStream();
  if (!stream) return 0;
  // On success Deliver moves the stream out and nothing is released here; on failure this function
  // still holds the stream.
  if (!request.Deliver(stream)) {
    // The opener stopped waiting: the marshalled control is released with its data, and the view
    // the browser made for it closes the way the browser expects.
    ::CoReleaseMarshalData(stream.Get());
    view->ScheduleClose();
    return 0;
  }
  return 1;
}

// Runs on the opener's control thread. It blocks for at most kSendTimeoutMs while the main thread
// creates the view, then unmarshals the delivered control into this thread's apartment.
base::win::ComPtr<IDispatch> RenderView_IE::RequestWindowForPage(bool popup) {
  const auto request = base::MakeRefCounted<NewWindowRequest>(popup);
  // The main thread finds the request through this token in LiveViewSet, not through a pointer in
  // lParam. A token of 0 means none was issued, and nothing is sent.
  const std::uint32_t token = LiveViewSet::MarkWindowRequest(this, request);
  if (token == 0) return nullptr;
  DWORD_PTR result = 0;
  // The result is ignored: whether a stream came is decided by the request's own state in Finish.
  static_cast<void>(::SendMessageTimeoutW(main_thread_window(),
                                          ChildThread_IE::kCreateWindowForControlMessage,
                                          MAKEWPARAM(0, popup ? 1 : 0), static_cast<LPARAM>(token),
                                          SMTO_ABORTIFHUNG, kSendTimeoutMs, &result));
  // Cancelling the token and then calling Finish marks the request abandoned. A Deliver that comes
  // later returns false, and CreateWindowForControl then releases the marshal data and closes the
  // view.
  LiveViewSet::CancelWindowRequest(token);
  base::win::ComPtr<IStream> stream = request->Finish();
  if (!stream) return nullptr;
  base::win::ComPtr<IDispatch> control;
  // The call consumes the stream's reference.
  if (FAILED(::CoGetInterfaceAndReleaseStream(stream.Detach(), IID_IDispatch, control.PutVoid()))) {
    return nullptr;
  }
  return control;
}

// --- View set ------------------------------------------------------------------------------------

void RenderView_IE::ForEachView(RenderViewVisitor_IE& visitor) {
  // The loop walks a copy because a visitor may close views and erase them from the set. Each view
  // is checked again before its visit, so a view removed meanwhile is skipped; a false from Visit
  // ends the walk.
  const std::vector<RenderView_IE*> views(ViewSet().begin(), ViewSet().end());
  for (RenderView_IE* view : views) {
    if (!ViewSet().contains(view)) continue;
    if (!visitor.Visit(view)) return;
  }
}

std::size_t RenderView_IE::ViewCount() { return ViewSet().size(); }

void RenderView_IE::LeaveViewSet() {
  // Close, the control thread's end and the destructor all call this; the flag makes the erase
  // happen at most once.
  if (!in_view_set_) return;
  in_view_set_ = false;
  ViewSet().erase(this);
}

// --- Messages ------------------------------------------------------------------------------------

void RenderView_IE::ReceiveMessage(const IPC::Message& message) {
  // View messages go first. Any type the view table does not know goes to the widget table, and
  // that result is dropped.
  if (!DispatchViewMessage(message)) static_cast<void>(DispatchWidgetMessage(message));
}

bool RenderView_IE::DispatchViewMessage(const IPC::Message& message) {
  using V = RenderView_IE;
  // Each listed id is either dispatched to a handler or read and dropped. An unlisted id reports
  // kUnknownType and falls through to the widget dispatch.
  static constexpr IPC::Route<V> kViewRoutes[] = {
      {ViewMsg_Ignored_1000c::ID, &ReadAndDrop<ViewMsg_Ignored_1000c>},
      {ViewMsg_Print::ID, IPC::DispatchToMember<ViewMsg_Print, &V::OnPrint>},
      {ViewMsg_Ignored_1000e::ID, &ReadAndDrop<ViewMsg_Ignored_1000e>},
      {ViewMsg_Ignored_10016::ID, &ReadAndDrop<ViewMsg_Ignored_10016>},
      {ViewMsg_Ignored_10019::ID, &ReadAndDrop<ViewMsg_Ignored_10019>},
      {ViewMsg_Navigate::ID, IPC::DispatchToMember<ViewMsg_Navigate, &V::OnNavigate>},
      {ViewMsg_Stop::ID, IPC::DispatchToMember<ViewMsg_Stop, &V::OnStop>},
      {ViewMsg_Ignored_1001c::ID, &ReadAndDrop<ViewMsg_Ignored_1001c>},
      {ViewMsg_StopFind::ID, IPC::DispatchToMember<ViewMsg_StopFind, &V::OnStopFind>},
      {ViewMsg_Ignored_1001e::ID, &ReadAndDrop<ViewMsg_Ignored_1001e>},
      {ViewMsg_Ignored_1001f::ID, &ReadAndDrop<ViewMsg_Ignored_1001f>},
      {ViewMsg_Ignored_10020::ID, &ReadAndDrop<ViewMsg_Ignored_10020>},
      {ViewMsg_Ignored_10021::ID, &ReadAndDrop<ViewMsg_Ignored_10021>},
      {ViewMsg_Ignored_10022::ID, &ReadAndDrop<ViewMsg_Ignored_10022>},
      {ViewMsg_Ignored_10023::ID, &ReadAndDrop<ViewMsg_Ignored_10023>},
      {ViewMsg_Ignored_10024::ID, &ReadAndDrop<ViewMsg_Ignored_10024>},
      {ViewMsg_Ignored_10025::ID, &ReadAndDrop<ViewMsg_Ignored_10025>},
      {ViewMsg_Ignored_10026::ID, &ReadAndDrop<ViewMsg_Ignored_10026>},
      {ViewMsg_Ignored_10027::ID, &ReadAndDrop<ViewMsg_Ignored_10027>},
      {ViewMsg_Ignored_10028::ID, &ReadAndDrop<ViewMsg_Ignored_10028>},
      {ViewMsg_Ignored_10029::ID, &ReadAndDrop<ViewMsg_Ignored_10029>},
      {ViewMsg_Find::ID, IPC::DispatchToMember<ViewMsg_Find, &V::OnFind>},
      {ViewMsg_Zoom::ID, IPC::DispatchToMember<ViewMsg_Zoom, &V::OnZoom>},
      {ViewMsg_SetPendingUrlZoom::ID,
       IPC::DispatchToMember<ViewMsg_SetPendingUrlZoom, &V::OnSetPendingUrlZoom>},
      {ViewMsg_SetPageEncoding::ID,
       IPC::DispatchToMember<ViewMsg_SetPageEncoding, &V::OnSetPageEncoding>},
      {ViewMsg_ReloadCurrentUrl::ID,
       IPC::DispatchToMember<ViewMsg_ReloadCurrentUrl, &V::OnReloadCurrentUrl>},
      {ViewMsg_SkipPageIds::ID, IPC::DispatchToMember<ViewMsg_SkipPageIds, &V::OnSkipPageIds>},
      {ViewMsg_TargetUrlAck::ID, IPC::DispatchToMember<ViewMsg_TargetUrlAck, &V::OnTargetUrlAck>},
      {ViewMsg_SetErrorPageBaseUrl::ID,
       IPC::DispatchToMember<ViewMsg_SetErrorPageBaseUrl, &V::OnSetErrorPageBaseUrl>},
      {ViewMsg_CaptureThumbnail::ID,
       IPC::DispatchToMember<ViewMsg_CaptureThumbnail, &V::OnCaptureThumbnail>},
      {ViewMsg_GetApplicationInfo::ID,
       IPC::DispatchToMember<ViewMsg_GetApplicationInfo, &V::OnGetApplicationInfo>},
      {ViewMsg_FetchFavIcon::ID, IPC::DispatchToMember<ViewMsg_FetchFavIcon, &V::OnFetchFavIcon>},
      {ViewMsg_ShouldClose::ID, IPC::DispatchToMember<ViewMsg_ShouldClose, &V::OnShouldClose>},
      {ViewMsg_ClosePage::ID, IPC::DispatchToMember<ViewMsg_ClosePage, &V::OnClosePage>},
      {ViewMsg_Ignored_10079::ID, &ReadAndDrop<ViewMsg_Ignored_10079>},
      {ViewMsg_Ignored_1007a::ID, &ReadAndDrop<ViewMsg_Ignored_1007a>},
      {ViewMsg_Ignored_10082::ID, &ReadAndDrop<ViewMsg_Ignored_10082>},
      {ViewMsg_Ignored_10083::ID, &ReadAndDrop<ViewMsg_Ignored_10083>},
      {ViewMsg_Ignored_1008b::ID, &ReadAndDrop<ViewMsg_Ignored_1008b>},
      {ViewMsg_DocViewCommand::ID,
       IPC::DispatchToMember<ViewMsg_DocViewCommand, &V::OnDocViewCommand>},
      {ViewMsg_ViewSource::ID, IPC::DispatchToMember<ViewMsg_ViewSource, &V::OnViewSource>},
  };
  return IPC::DispatchFromTable<V>(kViewRoutes, *this, message) !=
         IPC::DispatchResult::kUnknownType;
}

void RenderView_IE::OnPrint() {
  // The message is posted, not sent, so the main thread does not wait on the control's window.
  // With no window yet, the print request is dropped.
  if (const HWND window = hwnd()) ::PostMessageW(window, kMsgExecWB, kPrintCommand, 0);
}

void RenderView_IE::OnNavigate(const ViewMsg_Navigate_Params& params) {
  // An address that does not parse is navigated to as nothing (and so commits nothing).
  const std::string url = params.url.is_valid() ? params.url.spec() : std::string();
  // With a page already loaded, navigation types 0 and 1 rerun the marshalled command and report
  // the load stopped at once. With no current URL, they fall through to an ordinary navigation.
  const bool reload = params.navigation_type == 0 || params.navigation_type == 1;
  if (reload && !GetCurrentUrl().empty()) {
    RunMarshalledCommand(0, MAKELONG(6, kMarshalledCommandTag));
    DidStopLoading();
    return;
  }
  ViewNavigation::Request request;
  request.page_id = params.page_id;
  request.url = url;
  request.history = !params.history_key.empty();
  request.typed = params.transition == 1;
  // The navigation state decides whether the request is replayed; a replayed request only reports
  // the load stopped.
  if (navigation_.OnBrowserRequest(request) == ViewNavigation::RequestOutcome::kReplayed) {
    DidStopLoading();
    return;
  }
  const std::wstring wide_url = base::win::WidenAscii(url);
  // Without post data the control navigates directly. With post data, the URL, the data and the
  // form headers go into a record handed to the window and posted with kNavigationMark.
  if (params.post_data.empty()) {
    static_cast<void>(CBrowserWnd::Navigate(wide_url, false, true, false));
    return;
  }
  const HWND window = hwnd();
  if (!window) return;
  auto record = std::make_unique<NavigationRecord>();
  record->url = wide_url;
  record->post_data = params.post_data;
  record->headers = kFormPostHeaders;
  const std::uintptr_t key = WindowRecordRegistry::Hand(window, std::move(record));
  // If the post fails, the record is taken back out of the registry so that it is not left waiting
  // for a message that never comes.
  if (!::PostMessageW(window, kMsgNavigation, key, kNavigationMark)) {
    static_cast<void>(WindowRecordRegistry::Take<NavigationRecord>(window, key));
  }
}

void RenderView_IE::OnStop() {
  Stop();
  DidStopLoading();
}

void RenderView_IE::OnStopFind(std::int32_t /*unused*/) {
  if (const HWND window = hwnd()) ::PostMessageW(window, kMsgStopFind, 0, 0);
}

void RenderView_IE::OnFind(std::int32_t request_id, const std::u16string& text,
                           const FindOptions& options) {
  // Requests of any view closer than 100 ms to the last one carried out are dropped unanswered.
  if (!FindThrottle::Process().Accept(::GetTickCount())) return;
  const HWND window = hwnd();
  if (!window) return;
  auto record = std::make_unique<FindRequestRecord>();
  record->request_id = request_id;
  record->forward = options.forward;
  // The search text keeps at most its first PageFinder::kMaxTextChars UTF-16 units.
  record->text = std::wstring(
      base::win::AsWide(std::u16string_view(text).substr(0, PageFinder::kMaxTextChars)));
  const std::uintptr_t key = WindowRecordRegistry::Hand(window, std::move(record));
  if (!::PostMessageW(window, kMsgFind, key, 0)) {
    static_cast<void>(WindowRecordRegistry::Take<FindRequestRecord>(window, key));
  }
}

void RenderView_IE::OnZoom(std::int32_t step) {
  // ApplyCommand turns the browser's step into a new level. The control receives the level as a
  // percent, and the browser is told the level for the current address even when there is no
  // window.
  zoom_level_ = zoom::ApplyCommand(zoom_level_, step);
  if (const HWND window = hwnd()) {
    ::PostMessageW(window, kMsgZoomPercent, static_cast<WPARAM>(zoom::ZoomPercent(zoom_level_)), 0);
  }
  Send(std::make_unique<ViewHostMsg_DidZoomURL>(UrlOf(GetCurrentUrl()), zoom_level_));
}

void RenderView_IE::OnSetPendingUrlZoom(const GURL& url, std::int32_t level) {
  std::lock_guard guard(pending_url_zooms_lock_);
  // The map is keyed by the possibly invalid spec, the same form OnDocumentComplete looks up, and
  // a later value for an address replaces the earlier one. The lock is needed because the control
  // thread reads and erases entries.
  pending_url_zooms_[url.possibly_invalid_spec()] = level;
}

void RenderView_IE::OnSetPageEncoding(const std::string& encoding) {
  const std::int32_t command = page_encoding::CommandIdFor(encoding);
  // 0 means CommandIdFor knows no command for the name, and nothing is posted.
  if (command == 0) return;
  if (const HWND window = hwnd()) {
    ::PostMessageW(window, kMsgEncodingCommand, static_cast<WPARAM>(command), 0);
  }
}

void RenderView_IE::OnTargetUrlAck() {
  // The flow state and both URLs are read and changed under target_url_lock_ by this (main)
  // thread and by the control thread's OnStatusText; each sends while it holds the lock, so the
  // browser receives the URLs in the order the state saw them.
  std::lock_guard guard(target_url_lock_);
  // State 1 means a URL was sent and awaits this acknowledgement; state 2 means another URL
  // arrived meanwhile and was queued. For example, A is sent (state 1), then B and C arrive (state
  // 2, C queued). This acknowledgement sends C (state 1), and the next one returns the state to 0;
  // B is never sent.
  if (target_url_state_ == 2) {
    Send(std::make_unique<ViewHostMsg_UpdateTargetURL>(routing_id_, page_id(), queued_target_url_));
    // The URL just sent is the one shown and waits for its own acknowledgement like any other.
    last_target_url_ = queued_target_url_;
    target_url_state_ = 1;
    return;
  }
  target_url_state_ = 0;
}
void RenderView_IE::OnCaptureThumbnail(const GURL& url) {
  {
    std::lock_guard guard(thumbnail_lock_);
    // Both fields are written under the lock because OnDocumentComplete and OnThumbnail read them
    // on the control thread. While the request stays set, each completed document posts the
    // capture again.
    thumbnail_url_ = url;
    thumbnail_requested_ = true;
  }
  if (const HWND window = hwnd()) ::PostMessageW(window, kMsgCaptureThumbnail, 0, 0);
}

void RenderView_IE::OnFetchFavIcon(std::int32_t id, const GURL& url, std::int32_t /*size*/) {
  // An address longer than the control's own limit is not downloaded (and not answered).
  if (!page_picture::IsDownloadableIconUrl(url)) return;
  const HWND window = hwnd();
  if (!window) return;
  static_cast<void>(favicon_download::Start(window, id, base::win::FromUtf8Lossy(url.spec())));
}

void RenderView_IE::OnReloadCurrentUrl() {
  // Navigates in this view, without deleting the cache entry and without forcing.
  static_cast<void>(Navigate(GetCurrentUrl(), false, false, false));
}

// Moves the process-wide page id source forward, the same source process_globals::NextPageId
// reads.
void RenderView_IE::OnSkipPageIds(std::int32_t count) { PageIdSource::Process().Skip(count); }

void RenderView_IE::OnSetErrorPageBaseUrl(const GURL& url) { navigation_.SetErrorPageBase(url); }

void RenderView_IE::OnGetApplicationInfo(std::int32_t page_id) {
  // Answers at once with an empty WebApplicationInfo for the page id asked about.
  Send(std::make_unique<ViewHostMsg_DidGetApplicationInfo>(routing_id_, page_id,
                                                           WebApplicationInfo{}));
}

void RenderView_IE::OnShouldClose() {
  // The view always agrees to close; the page is not consulted.
  Send(std::make_unique<ViewHostMsg_ShouldClose_ACK>(routing_id_, true));
}

void RenderView_IE::OnClosePage(const ViewMsg_ClosePage_Params& params) {
  // The parameters go back unchanged as the acknowledgement.
  Send(std::make_unique<ViewHostMsg_ClosePage_ACK>(routing_id_, params));
}

// --- Widget overrides ----------------------------------------------------------------------------

void RenderView_IE::ScheduleClose() { RenderWidget_IE::ScheduleClose(); }

void RenderView_IE::Show(std::int32_t policy) {
  // Only the first call sends; views with no opener are marked shown in Init, so their Show never
  // sends.
  if (did_show_) return;
  did_show_ = true;
  Send(std::make_unique<ViewHostMsg_ShowView>(
      opener_id_, routing_id_, static_cast<WindowOpenDisposition>(DispositionForPolicy(policy)),
      initial_rect_, user_gesture_));
}

void RenderView_IE::OnCloseView() {
  // The exchange lets the close run once, however often this is called; the view leaves the view
  // set after the widget's close steps.
  if (is_closing_.exchange(true)) return;
  BeginClose();
  FinishClosing();
  LeaveViewSet();
}

void RenderView_IE::OnSetFocus(bool enable) { PostFocusServerWindow(enable ? 1 : 0); }

void RenderView_IE::OnAttachToParent(std::int32_t parent_window) {
  // The 32-bit id is widened back to a handle. The stored parent is updated before the window is
  // re-parented, and then the base class runs its own handling.
  const HWND parent = ToHwnd(static_cast<std::uint32_t>(parent_window));
  set_parent_window(parent);
  if (const HWND window = hwnd()) ::SetParent(window, parent);
  RenderWidget_IE::OnAttachToParent(parent_window);
}

void RenderView_IE::OnResizeView(const gfx::Size& new_size, const gfx::Rect& resize_corner_rect) {
  RenderWidget_IE::OnResizeView(new_size, resize_corner_rect);
  // The pending size is cleared first, so a stale one does not remain once a window exists. With
  // no window, the new size is kept as pending instead of posted.
  size_ = new_size;
  ClearPendingSize();
  if (const HWND window = hwnd()) {
    ::PostMessageW(window, kMsgResize, static_cast<WPARAM>(new_size.width()),
                   static_cast<LPARAM>(new_size.height()));
  } else {
    SetPendingSize(new_size.width(), new_size.height());
  }
}

void RenderView_IE::OnDocViewCommand() {
  RunMarshalledCommand(0, MAKELONG(kDocViewCommand, kMarshalledCommandTag));
}

void RenderView_IE::OnViewSource() {
  // A page in the control's cache is shown from its file by the browser; any other with the
  // control's own source window.
  const std::wstring url = GetCurrentUrl();
  if (!url.empty()) {
    DWORD size = 0;
    // The first call only asks for the size. It fails with ERROR_INSUFFICIENT_BUFFER and sets
    // size; a size smaller than the entry structure is treated as no entry.
    if (!::GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size) &&
        ::GetLastError() == ERROR_INSUFFICIENT_BUFFER &&
        size >= sizeof(INTERNET_CACHE_ENTRY_INFOW)) {
      // The size is rounded up to whole uint64 elements so the entry structure is aligned. For
      // example, 81 bytes give 11 elements, 88 bytes.
      std::vector<std::uint64_t> buffer((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
      auto* const entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
      if (::GetUrlCacheEntryInfoW(url.c_str(), entry, &size) && entry->lpszLocalFileName &&
          entry->lpszLocalFileName[0] != L'\0') {
        // The local file name is converted to the thread's ANSI code page, with bad characters
        // replaced. A failed or empty result falls back to the control's own source window.
        const std::optional<std::string> file = base::win::WideToCodePage(
            CP_THREAD_ACP, entry->lpszLocalFileName, base::win::BadText::kReplace);
        if (file && !file->empty()) {
          Send(std::make_unique<ViewHostMsg_OpenViewSourceUrl>(
              routing_id_, GURL("view-source:file:///" + *file)));
          return;
        }
      }
    }
  }
  if (const HWND window = hwnd()) {
    ::PostMessageW(window, kMsgDocumentCommand, kViewSourceCommand, 0);
  }
}

void RenderView_IE::RecordUserAction(const std::string& action) {
  Send(std::make_unique<ViewHostMsg_UserMetricsRecordAction>(routing_id_, action));
}

void RenderView_IE::PrefetchDns(const std::vector<std::string>& host_names) {
  Send(std::make_unique<ViewHostMsg_DnsPrefetch>(host_names));
}

void RenderView_IE::Reserved25() {}

void RenderView_IE::DidStartLoading() {
  Send(std::make_unique<ViewHostMsg_DidStartLoading>(routing_id_));
}

void RenderView_IE::DidStopLoading() {
  Send(std::make_unique<ViewHostMsg_DidStopLoading>(routing_id_));
}

std::vector<std::int32_t> RenderView_IE::Reserved28() { return {}; }

// --- Hosting-window overrides --------------------------------------------------------------------

void RenderView_IE::OnPageFocusChange(bool got) {
  // Control thread: sending is safe from here, and the view outlives its control thread.
  if (got) {
    FocusedNodeChanged();
  } else {
    LoseFocus();
  }
}

void RenderView_IE::OnControlThreadExit() {
  // The base class runs first. A token of 0 means this view's notice was already marked, so only
  // the first caller posts to the main thread.
  CBrowserWnd::OnControlThreadExit();
  // The one notice of this view: posted by its control thread, by the watchdog that ended it, or
  // by the starter that gave up on it, whichever comes first.
  const bool close = destroyed_by_page();
  const std::uint32_t token = LiveViewSet::MarkExitNotice(this, close);
  if (token != 0) {
    PostToMainThread(ChildThread_IE::kViewControlThreadEndedMessage, close ? 1 : 0,
                     static_cast<LPARAM>(token));
  }
}

// The close flag is not used; the view only leaves the view set.
void RenderView_IE::OnControlThreadEnded(bool /*close*/) { LeaveViewSet(); }

void RenderView_IE::OnCreate() {
  CBrowserWnd::OnCreate();
  // The parent is told the control window's handle; with no parent, nothing is posted.
  if (const HWND parent = parent_window()) {
    ::PostMessageW(parent, kMsgCreatedToParent, reinterpret_cast<WPARAM>(hwnd()),
                   kCreatedToParentMark);
  }
}

bool RenderView_IE::PreTranslateKey(const MSG& message) {
  // Non-key messages are left alone. Ctrl+F is forwarded to the parent and consumed, and bare
  // Shift, Ctrl and Alt stay with the control. Every other key message is forwarded as a copy and
  // still handled by the control.
  if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
  const HWND parent = parent_window();
  if (message.wParam == 'F' && KeyHeld(VK_CONTROL)) {
    ::PostMessageW(parent, message.message, message.wParam, message.lParam);
    return true;
  }
  if (message.wParam == VK_SHIFT || message.wParam == VK_CONTROL || message.wParam == VK_MENU) {
    return false;
  }
  ::PostMessageW(parent, message.message, message.wParam, message.lParam);
  return false;
}

void RenderView_IE::ResizeTo(int width, int height) {
  CBrowserWnd::ResizeTo(width, height);
  ViewHostMsg_UpdateRect_Params params;
  // The update carries a 1x1 paint rect at the origin, the new size as view size, and flags set to
  // 1.
  params.paint_rect = gfx::Rect(0, 0, 1, 1);
  params.view_size = gfx::Size(width, height);
  params.flags = 1;
  Send(std::make_unique<ViewHostMsg_UpdateRect>(routing_id_, params));
}

// --- Navigation ----------------------------------------------------------------------------------

void RenderView_IE::OnNavigateComplete(const std::wstring& url, bool new_entry, bool typed) {
  // The wide URL is converted lossily to UTF-8 for the navigation state, which decides what to
  // report.
  navigation_.OnNavigateComplete(base::win::ToUtf8Lossy(url), new_entry, typed);
}

void RenderView_IE::OnInPageNavigate(const std::wstring& url) {
  navigation_.OnInPageNavigate(base::win::ToUtf8Lossy(url));
}

void RenderView_IE::OnDocumentComplete() {
  // The favicon URL and the stopped load are reported first. A thumbnail request still pending is
  // posted again now that the document is complete.
  OnFavIconUrl();
  DidStopLoading();
  bool thumbnail = false;
  {
    std::lock_guard guard(thumbnail_lock_);
    thumbnail = thumbnail_requested_;
  }
  if (thumbnail) ::PostMessageW(hwnd(), kMsgCaptureThumbnail, 0, 0);
  // Control thread: a zoom the browser asked for this address once it had loaded.
  const std::string url = UrlOf(GetCurrentUrl()).possibly_invalid_spec();
  std::optional<std::int32_t> level;
  {
    std::lock_guard guard(pending_url_zooms_lock_);
    if (const auto it = pending_url_zooms_.find(url); it != pending_url_zooms_.end()) {
      level = it->second;
      pending_url_zooms_.erase(it);
    }
  }
  if (level) {
    ::PostMessageW(hwnd(), kMsgZoomPercent, static_cast<WPARAM>(zoom::ZoomPercent(*level)), 0);
  }
}

void RenderView_IE::OnEncodingChange(std::string encoding) {
  Send(std::make_unique<ViewHostMsg_UpdateEncoding>(routing_id_,
                                                    page_encoding::NormalizeCharset(encoding)));
}

void RenderView_IE::OnFindReply(std::int32_t request_id, std::int32_t matches, std::int32_t ordinal,
                                const RECT& rect) {
  // The rect becomes an origin plus a size, and inverted edges give size 0: left 50 and right 40
  // give width 0. The ordinal is capped at the match count, so ordinal 7 of 5 matches reports 5.
  const gfx::Rect selection(rect.left, rect.top, Extent(rect.left, rect.right),
                            Extent(rect.top, rect.bottom));
  Send(std::make_unique<ViewHostMsg_Find_Reply>(routing_id_, request_id, matches, selection,
                                                std::min(ordinal, matches), true));
}

void RenderView_IE::OnNavigateError(std::int32_t status, const std::wstring& failed_url) {
  const std::wstring current = GetCurrentUrl();
  // The address that failed: by now the control's own error page is the current address.
  const GURL error_page = BuildErrorPageUrl(UrlOf(failed_url.empty() ? current : failed_url),
                                            status, navigation_.error_page_base());
  // No alternate page (https, no base): the control's own error page stays.
  if (!error_page.is_valid()) return;
  // When the current address already is the alternate page, nothing more is done.
  if (IsSameNavigationUrl(error_page.spec(), base::win::ToUtf8Lossy(current))) return;
  // The failed load is stopped before the location is replaced.
  Stop();
  const auto document = Document().As<IHTMLDocument2>();
  if (!document) return;
  base::win::ComPtr<IHTMLLocation> location;
  if (FAILED(document->get_location(location.Put())) || !location) return;
  // Replaces the failed entry in the control's history.
  base::win::ScopedBstr address(base::win::WidenAscii(error_page.spec()).c_str());
  static_cast<void>(location->replace(address.Get()));
}

void RenderView_IE::OnTitleChange(const std::wstring& title) {
  // The title is cut to kMaxTitleChars wide characters before conversion.
  Send(std::make_unique<ViewHostMsg_UpdateTitle>(
      routing_id_, page_id(), base::win::ToUtf16(title.substr(0, kMaxTitleChars))));
}

void RenderView_IE::OnThumbnail(const SkBitmap& bitmap) {
  if (!bitmap.empty()) {
    // A blank-looking picture returns before the lock, leaving the request set for the next
    // document; otherwise the score computed here is sent with the picture.
    const double score = page_picture::BoringScore(bitmap.pixels);
    // A nearly uniform picture of a page with few elements: the page is not drawn yet, and the
    // request waits for the next document.
    if (score > page_picture::kBlankScore &&
        DocumentElementCount() < page_picture::kBlankPageElements) {
      return;
    }
    GURL url;
    {
      std::lock_guard guard(thumbnail_lock_);
      // Only what the browser asked for (another process may post the capture message too).
      if (!thumbnail_requested_) return;
      url = std::move(thumbnail_url_);
      thumbnail_url_ = GURL();
      thumbnail_requested_ = false;
    }
    const ThumbnailScore record{score, false, true, base::WallClockNow()};
    Send(std::make_unique<ViewHostMsg_Thumbnail>(routing_id_, url, record, bitmap));
    return;
  }
  // No picture could be made: the request ends.
  std::lock_guard guard(thumbnail_lock_);
  thumbnail_url_ = GURL();
  thumbnail_requested_ = false;
}

std::int32_t RenderView_IE::DocumentElementCount() {
  const auto document = Document().As<IHTMLDocument2>();
  // An unreadable document or collection gives 0, so such a page counts as having few elements.
  if (!document) return 0;
  base::win::ComPtr<IHTMLElementCollection> all;
  long count = 0;
  if (FAILED(document->get_all(all.Put())) || !all || FAILED(all->get_length(&count))) return 0;
  return static_cast<std::int32_t>(count);
}

void RenderView_IE::OnFavIconUrl() {
  const GURL page = UrlOf(GetCurrentUrl());
  // Only http and https pages report an icon. FavIconUrl works from the page and its icon link,
  // and an invalid result sends nothing.
  if (!page.SchemeIsHTTPOrHTTPS()) return;
  const GURL icon = page_picture::FavIconUrl(page, dom_links::FindIconLink(Document().Get()));
  if (icon.is_valid()) {
    Send(std::make_unique<ViewHostMsg_UpdateFavIconURL>(routing_id_, page_id(), icon));
  }
}

void RenderView_IE::OnFavIconFile(const std::wstring& url, std::int32_t id,
                                  const std::wstring& path) {
  // The icon is loaded from the file at kIconSize square; ScopedIcon releases the handle on every
  // return.
  const base::win::ScopedIcon icon(static_cast<HICON>(
      ::LoadImageW(nullptr, path.c_str(), IMAGE_ICON, page_picture::kIconSize,
                   page_picture::kIconSize, LR_LOADFROMFILE | LR_LOADTRANSPARENT)));
  // A file that is not an icon is not answered.
  if (!icon) return;
  SkBitmap bitmap = page_picture::IconToBitmap(icon.Get(), page_picture::kIconSize);
  if (bitmap.empty()) return;
  Send(
      std::make_unique<ViewHostMsg_DidDownloadFavIcon>(routing_id_, id, UrlOf(url), false, bitmap));
}

void RenderView_IE::OnSearchText(const std::wstring& text) {
  Send(std::make_unique<ViewHostMsg_SearchText>(routing_id_, base::win::ToUtf16(text)));
}

void RenderView_IE::OnStatusText(const std::wstring& text) {
  // Only link addresses; an empty text means the mouse left the link.
  if (!text.empty() && !base::win::StartsWithNoCase(text, L"http")) {
    return;
  }
  const GURL url = text.empty() ? GURL() : UrlOf(text);
  std::lock_guard guard(target_url_lock_);
  if (url == last_target_url_) return;
  // While a URL awaits acknowledgement, the newest replaces any queued one. Otherwise the URL is
  // sent at once and then awaits its own acknowledgement.
  if (target_url_state_ == 1 || target_url_state_ == 2) {
    queued_target_url_ = url;
    target_url_state_ = 2;
    return;
  }
  Send(std::make_unique<ViewHostMsg_UpdateTargetURL>(routing_id_, page_id(), url));
  last_target_url_ = url;
  target_url_state_ = 1;
}

void RenderView_IE::OnSecurityIcon(std::int32_t icon) {
  Send(std::make_unique<ViewHostMsg_SetSecurityIcon>(routing_id_, page_id(),
                                                     static_cast<std::uint32_t>(icon)));
}

void RenderView_IE::OnDownloadUrl(const std::wstring& url, const std::wstring& referrer) {
  // The browser's download manager may show its window in front of this one.
  if (const std::int32_t browser = process_globals::BrowserProcessId(); browser > 0) {
    ::AllowSetForegroundWindow(static_cast<DWORD>(browser));
  }
  Send(std::make_unique<ViewHostMsg_DownloadUrl>(
      routing_id_, UrlOf(url), referrer.empty() ? GURL() : UrlOf(referrer), false, true));
}

void RenderView_IE::OnBookmarkPage(std::wstring url, std::wstring title) {
  Send(std::make_unique<ViewHostMsg_BookmarkPage>(routing_id_, url.empty() ? GURL() : UrlOf(url),
                                                  std::u16string(base::win::AsU16(title))));
}

bool RenderView_IE::QueryHistoryState(bool* back, bool* forward) {
  *back = *forward = false;
  // One synchronous query of the process's control threads at a time, as the interceptions'.
  const std::lock_guard lock(interception::SyncSendLock());
  // back and forward are out-parameters filled by the synchronous reply; they stay false if the
  // send fails.
  return Send(std::make_unique<ViewHostMsg_QueryState>(routing_id_, *back, *forward));
}

bool RenderView_IE::ShouldBrowseInControl(const std::wstring& url,
                                          const std::wstring& /*referrer*/) {
  const GURL address = UrlOf(url);
  // Non-http(s) addresses stay in the control. For the others the browser is asked; unless it
  // answers kThisEngine, the address opens in a browser foreground tab and the control does not
  // browse. A failed query leaves engine 0, so it opens in the browser too.
  if (!address.SchemeIsHTTPOrHTTPS()) return true;
  std::int32_t engine = 0;
  if (Send(std::make_unique<ViewHostMsg_QueryEngine>(address, engine)) && engine == kThisEngine) {
    return true;
  }
  OpenInBrowser(address, GURL(), kForegroundTabPolicy);
  return false;
}

bool RenderView_IE::Navigate(const std::wstring& url, bool in_new_window, bool delete_cache_entry,
                             bool force) {
  // A same-window navigation goes to the base class. A new-window one is handed to the browser
  // with the current page as referrer, and an empty URL is refused.
  if (!in_new_window) return CBrowserWnd::Navigate(url, false, delete_cache_entry, force);
  if (url.empty()) return false;
  // force picks a background tab, otherwise a foreground one; holding Shift always picks
  // foreground.
  std::int32_t policy = force ? kBackgroundTabPolicy : kForegroundTabPolicy;
  if (KeyHeld(VK_SHIFT)) policy = kForegroundTabPolicy;
  OpenInBrowser(UrlOf(url), UrlOf(GetCurrentUrl()), policy);
  return true;
}

void RenderView_IE::OpenInBrowser(const GURL& url, const GURL& referrer, std::int32_t policy) {
  // The context menu's Open in New Window asks for a window, wherever the link opens.
  if (popup_flag() != 0) policy = ShowPolicy(true, false, false);
  Send(std::make_unique<ViewHostMsg_OpenURL>(
      routing_id_, url, referrer,
      static_cast<WindowOpenDisposition>(DispositionForPolicy(policy))));
}

// --- NavigationHost ------------------------------------------------------------------------------

std::string RenderView_IE::CurrentAddress() { return base::win::ToUtf8Lossy(GetCurrentUrl()); }

void RenderView_IE::SetCurrentAddress(const std::string& url) {
  const std::wstring wide = base::win::FromUtf8Lossy(url);
  SetCurrentUrl(wide);
  // The opener URL is forgotten only if the control accepted the new address as its current one.
  if (GetCurrentUrl() == wide) ForgetOpenerUrl();
}

void RenderView_IE::SendFrameNavigate(const std::string& url, std::int32_t page_id,
                                      std::int32_t transition) {
  ViewHostMsg_FrameNavigate_Params params;
  params.page_id = page_id;
  params.url = GURL(url);
  params.transition = transition;
  // Every navigation is reported as text/html with status 200, whatever the control loaded. The
  // state update that follows carries the literal text backforward for the page id.
  params.field6 = true;
  params.mime_type = "text/html";
  params.status_code = 200;
  Send(std::make_unique<ViewHostMsg_FrameNavigate>(routing_id_, params));
  Send(std::make_unique<ViewHostMsg_UpdateState>(routing_id_, page_id, "backforward"));
}

void RenderView_IE::SendDidStartLoading() { DidStartLoading(); }

void RenderView_IE::SendDisplayTextAsTitle(std::int32_t page_id) {
  // The title sent is the control's display text, for the page id the caller passes.
  Send(std::make_unique<ViewHostMsg_UpdateTitle>(routing_id_, page_id,
                                                 base::win::ToUtf16(display_text())));
}

void RenderView_IE::PostGoBack() {
  // Posted to the control's window; without a window, nothing is done.
  if (const HWND window = hwnd()) ::PostMessageW(window, kMsgGoBack, 1, 0);
}

void RenderView_IE::PostGoForward() {
  if (const HWND window = hwnd()) ::PostMessageW(window, kMsgGoForward, 1, 0);
}
