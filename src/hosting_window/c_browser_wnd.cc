/*
 * Hosts a browser control on a control thread of its own and routes work to it through window
 * messages. StartControlThread runs ControlThreadMain, which initialises OLE, builds the window
 * and control in CreateControl and pumps messages until WM_DESTROY posts the quit; the starting
 * thread waits until root_window_ is set. Other threads park payloads in WindowRecordRegistry
 * under a key and post that key, or post tagged commands through PostMarshalledCommand, and
 * WindowProc runs them on the control thread. URL, display text, opener URL and dispatch stream
 * are guarded by the site's lock, while flags read across threads are atomics. Closing goes
 * BeginClose, then kMsgDestroyControl, then DestroyControl, with the watchdog holding a duplicated
 * thread handle.
 */
#include "hosting_window/c_browser_wnd.h"

#include <imm.h>
#include <mshtml.h>
#include <process.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <tlogstg.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/win/ordinal_text.h"
#include "base/win/scoped_bstr.h"
#include "base/win/scoped_co_task_memory.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/scoped_variant.h"
#include "base/win/text_conversion.h"
#include "embedding/win/c_browser_event.h"
#include "embedding/win/c_web_browser.h"
#include "embedding/win/page_commands.h"
#include "embedding/win/shortcut_resolution.h"
#include "embedding/win/x_thread_guard.h"
#include "hosting_window/call_control.h"
#include "hosting_window/context_menu.h"
#include "hosting_window/dom_links.h"
#include "hosting_window/favicon_download.h"
#include "hosting_window/page_picture_capture.h"
#include "hosting_window/window_record_registry.h"

namespace {

// {ED016940-BD5B-11CF-BA4E-00C04FD70816}: the control's private command group (0x9410).
constexpr GUID kBrowserCommandGroup = {
    0xED016940, 0xBD5B, 0x11CF, {0xBA, 0x4E, 0x00, 0xC0, 0x4F, 0xD7, 0x08, 0x16}};
// CGID_MSHTML
constexpr GUID kMshtmlCommandGroup = {
    0xDE4BA900, 0x59CA, 0x11CF, {0x95, 0x92, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// CGID_ShellDocView
constexpr GUID kShellDocViewGroup = {
    0x000214D1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr DWORD kShellDocViewCommand33 = 33;
// StartControlThread tries at most two threads. It gives each one up to 7000 one-millisecond
// sleeps, not counting the WM_PARENTNOTIFY messages it dispatches, to set root_window_ before it
// terminates that thread.
constexpr int kStartAttempts = 2;
constexpr int kStartSleeps = 7000;
// Upper bound on the passes PumpUntilTeardownDone makes while waiting for the sink's teardown
// flag; an idle pass sleeps 1 ms.
constexpr int kTeardownPumpIterations = 7778;
// URLs shown as display text, and titles, are cut to this many characters.
constexpr std::size_t kMaxDisplayChars = 259;
constexpr WPARAM kServerKeyCommand = 67818;
constexpr int kHostNameMaxChars = 260;

// The zoom text kept for new documents ("%d%%" of any int fits).
constexpr std::size_t kMaxZoomTextChars = 31;
// Written by SetOpticalZoomAvailable and read by Zoom on control threads, so the flag is atomic.
std::atomic<bool> g_optical_zoom_available = false;

using base::win::EqualsNoCase;
using base::win::StartsWithNoCase;
using hosting_window::CallControl;

std::uint32_t NewNoticeToken() noexcept {
  // Distinct per notice; the value only has to differ from 0 and from the last one.
  static std::atomic<std::uint32_t> next{::GetTickCount() | 1u};
  // A sum that wraps to 0 is replaced by 1, because 0 in destroyed_notice_token_ means no notice
  // is pending and is refused by ControlWindowDestroyedNotice.
  std::uint32_t token = next.fetch_add(0x9E3779B9u);
  return token == 0 ? 1 : token;
}

}  // namespace

CBrowserWnd::CBrowserWnd() = default;

CBrowserWnd::~CBrowserWnd() {
  // The control thread has ended (or was ended) before its view goes; what it left is freed here,
  // on the main thread, without calling into a control whose apartment is gone.
  static_cast<void>(ole_object_.Detach());
  static_cast<void>(browser_.Detach());
  static_cast<void>(dispatch_.Detach());
  static_cast<void>(active_object_.Detach());
  // The sink is abandoned rather than disconnected, and the site is told to drop this window as
  // its active one.
  if (event_sink_) event_sink_->Abandon();
  if (CWebBrowser* site = site_) site->ClearActiveWindow(this);
}

// --- Virtual operations with base behaviour ------------------------------------------------------

void CBrowserWnd::OnThumbnail(const SkBitmap& /*bitmap*/) {}
void CBrowserWnd::OnScriptError(VARIANT* /*error*/) {}
void CBrowserWnd::OnNavigateError(std::int32_t /*status*/, const std::wstring& /*failed_url*/) {}

std::int32_t CBrowserWnd::QueryReserved7(std::intptr_t /*a*/, std::intptr_t /*b*/,
                                         std::int32_t* out) {
  // Base behaviour: reports 0 through out when a pointer is given, and returns 0.
  if (out) *out = 0;
  return 0;
}

// Focuses the control's server window only while the view is shown and that window still exists;
// the argument is ignored here.
void CBrowserWnd::FocusServerWindow(std::int32_t /*unused*/) {
  const HWND server = FindServerWindow();
  if (visibility_.load() == kShown && server && ::IsWindow(server)) ::SetFocus(server);
}

// Defers the focus to the control thread through kMsgFocus, with flag as wparam; nothing is posted
// before the window exists.
void CBrowserWnd::PostFocusServerWindow(std::int32_t flag) {
  if (const HWND window = hwnd()) ::PostMessageW(window, kMsgFocus, static_cast<WPARAM>(flag), 0);
}

// Base views tear down through BeginClose and kMsgDestroyControl. An override returning true makes
// WM_DESTROY start DestroyControl instead, and makes DestroyControl skip the about:blank
// navigation.
bool CBrowserWnd::TearDownOnWindowDestroy() { return false; }

// Callable from any thread: the target is resolved here and handed to the window's registry, and
// NavigateNow runs later when kMsgNavigate reaches the control thread.
bool CBrowserWnd::Navigate(const std::wstring& url, bool in_new_window, bool delete_cache_entry,
                           bool /*force*/) {
  // A shortcut file opens its target, an Internet shortcut file the address it stores.
  std::wstring target = shortcut::ResolveShortcut(url);
  if (target.empty()) return false;
  auto record = std::make_unique<NavigateRecord>();
  record->url = std::move(target);
  // A navigation in this view records its target at once, so GetCurrentUrl returns it before the
  // control reports back.
  if (!in_new_window) SetCurrentUrl(record->url);
  bool new_window = in_new_window;
  {
    std::lock_guard guard(site_->lock());
    if (showing_about_blank_ && !left_for_about_blank_) new_window = false;
    if (!EqualsNoCase(record->url, L"about:blank")) left_for_about_blank_ = true;
  }
  const HWND window = hwnd();
  if (!window) return false;
  // The registry owns the record under key until kMsgNavigate takes it. If the post fails, the
  // record is taken back here so that it is freed.
  const std::uintptr_t key = WindowRecordRegistry::Hand(window, std::move(record));
  // The low word carries the new-window flag and the high word the cache flag, the same split
  // kMsgNavigate reads from lparam.
  const LPARAM flags = MAKELPARAM(new_window ? 1 : 0, delete_cache_entry ? 1 : 0);
  if (!::PostMessageW(window, kMsgNavigate, key, flags)) {
    static_cast<void>(WindowRecordRegistry::Take<NavigateRecord>(window, key));
    return false;
  }
  return true;
}

void CBrowserWnd::OnSearchText(const std::wstring& /*text*/) {}

// Only codes tagged with kMarshalledCommandTag in the high word are run. Off the control thread
// the command is posted to the window and 0 is returned, so such callers never see a result. Only
// commands 2 and 4 return anything other than 0.
LRESULT CBrowserWnd::RunMarshalledCommand(std::int32_t argument, std::int32_t code) {
  if (HIWORD(code) != kMarshalledCommandTag) return 0;
  const int command = LOWORD(code);
  if (OffControlThread()) return PostMarshalledCommand(argument, command);
  switch (command) {
    case 1:
      if (const auto target = browser_.As<IOleCommandTarget>()) {
        CallControl([&] {
          return SUCCEEDED(target->Exec(&kShellDocViewGroup, kShellDocViewCommand33,
                                        OLECMDEXECOPT_DODEFAULT, nullptr, nullptr));
        });
      }
      return 0;
    case 2: {
      base::win::ComPtr<IDispatch> document_dispatch;
      if (!browser_ || FAILED(browser_->get_Document(document_dispatch.Put()))) return 0;
      const auto document = document_dispatch.As<IHTMLDocument2>();
      if (!document) return 0;
      base::win::ScopedBstr mode;
      if (FAILED(document->get_designMode(mode.Put()))) return 0;
      bool on = EqualsNoCase(std::wstring(mode.View()), L"On");
      // Argument 0 toggles design mode, and any other argument only reads it; the result is the
      // mode after the call. Example: the mode reads "On", argument is 0 and the put succeeds, so
      // 0 is returned.
      if (argument == 0) {
        base::win::ScopedBstr next(on ? L"Off" : L"On");
        if (SUCCEEDED(document->put_designMode(next.Get()))) on = !on;
      }
      return on ? 1 : 0;
    }
    case 3:
      // The travel log is read by the navigation code; this control offers none here.
      return 0;
    case 4: {
      if (!browser_) return 0;
      // A nonzero argument first tries to mail the page as an attachment. Only kUnavailable falls
      // through to the mailto offer, and argument 0 goes straight to that offer.
      if (argument != 0) {
        const embedding::MailOutcome sent = embedding::MailPageAsAttachment(browser_.Get());
        // Without Simple MAPI the page's address is still offered, as a mailto: form.
        if (sent != embedding::MailOutcome::kUnavailable) {
          return sent == embedding::MailOutcome::kHandedOver ? 1 : 0;
        }
      }
      base::win::ScopedBstr location;
      if (FAILED(browser_->get_LocationURL(location.Put()))) return 0;
      return embedding::OfferPageByMailto(std::wstring(location.View())) ? 1 : 0;
    }
    case 5:
      StopNow();
      return 0;
    // Command 6 is a normal refresh and command 7 is REFRESH_COMPLETELY; OnBeforeRefresh runs
    // before either one.
    case 6:
      OnBeforeRefresh();
      if (browser_) CallControl([&] { return SUCCEEDED(browser_->Refresh()); });
      return 0;
    case 7:
      OnBeforeRefresh();
      if (browser_) {
        VARIANT level;
        V_VT(&level) = VT_I4;
        V_I4(&level) = REFRESH_COMPLETELY;
        CallControl([&] { return SUCCEEDED(browser_->Refresh2(&level)); });
      }
      return 0;
    // Command 8 sets the control's text size to argument through OLECMDID_ZOOM.
    case 8:
      if (browser_) {
        VARIANT size;
        V_VT(&size) = VT_I4;
        V_I4(&size) = argument;
        CallControl([&] {
          return SUCCEEDED(
              browser_->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &size, nullptr));
        });
      }
      return 0;
    // Command 9 passes argument to OnAmbientPropertyChange as the changed dispatch id.
    case 9:
      if (const auto control = ole_object_.As<IOleControl>()) {
        CallControl([&] { return SUCCEEDED(control->OnAmbientPropertyChange(argument)); });
      }
      return 0;
    default:
      return 0;
  }
}

void CBrowserWnd::OnDownloadUrl(const std::wstring& /*url*/, const std::wstring& /*referrer*/) {}

// From any other thread the stop becomes marshalled command 5, posted to the window; on the
// control thread it runs at once.
void CBrowserWnd::Stop() {
  if (OffControlThread()) {
    PostMarshalledCommand(0, 5);
    return;
  }
  StopNow();
}

// Runs on the control thread and tells the sink only after the control has been asked to stop.
void CBrowserWnd::StopNow() {
  if (browser_) CallControl([&] { return SUCCEEDED(browser_->Stop()); });
  if (event_sink_) event_sink_->OnStopped();
}

void CBrowserWnd::OnSecurityIcon(std::int32_t /*icon*/) {}

// Same routing as Stop with command 7. On the control thread it builds the tagged code itself,
// because RunMarshalledCommand ignores untagged codes.
void CBrowserWnd::RefreshCompletely() {
  if (OffControlThread()) {
    PostMarshalledCommand(0, 7);
    return;
  }
  RunMarshalledCommand(0, MAKELONG(7, kMarshalledCommandTag));
}

bool CBrowserWnd::ShouldBrowseInControl(const std::wstring& /*url*/,
                                        const std::wstring& /*referrer*/) {
  return true;
}

void CBrowserWnd::OnFavIconFile(const std::wstring& /*url*/, std::int32_t /*id*/,
                                const std::wstring& /*path*/) {}
void CBrowserWnd::OnFavIconDownloaded(std::unique_ptr<FavIconDownloadRecord> download) {
  // Only the download files this process made: the record names them, and each is deleted.
  if (!download || !favicon_download::IsDownloadFile(download->file_path)) return;
  // The file is deleted as soon as the override returns, so OnFavIconFile has to read or copy it
  // during the call.
  OnFavIconFile(download->url, download->id, download->file_path);
  ::DeleteFileW(download->file_path.c_str());
}
void CBrowserWnd::OnTitleChange(const std::wstring& /*title*/) {}
void CBrowserWnd::OnNavigateComplete(const std::wstring& /*url*/, bool /*new_entry*/,
                                     bool /*typed*/) {}
void CBrowserWnd::OnStatusText(const std::wstring& /*text*/) {}
void CBrowserWnd::OnDocumentComplete() {}
void CBrowserWnd::OnFavIconUrl() {}

void CBrowserWnd::OnControlThreadExit() {
  // The watchdog's copy of the thread handle: taken back when the entry is still ours.
  if (watch_handle_) {
    const HANDLE copy = watch_handle_.Get();
    // The duplicated handle is closed here only when Unwatch reports the entry removed; otherwise
    // watch_handle_ is left as it is.
    if (XThreadGuard::Unwatch(control_thread_id_.load(), copy)) {
      watch_handle_.Reset();
    }
  }
}

void CBrowserWnd::OnInPageNavigate(const std::wstring& /*url*/) {}
void CBrowserWnd::OnEncodingChange(std::string /*encoding*/) {}
void CBrowserWnd::OnBookmarkPage(std::wstring /*url*/, std::wstring /*title*/) {}
HRESULT CBrowserWnd::ShowContextMenu(DWORD kind, POINT point, IUnknown* command_target,
                                     IDispatch* element) {
  return context_menu::Show(*this, kind, point, command_target, element);
}

// Base views report no history in either direction and return false; both pointers must be
// non-null.
bool CBrowserWnd::QueryHistoryState(bool* back, bool* forward) {
  *back = *forward = false;
  return false;
}
void CBrowserWnd::OnFindReply(std::int32_t /*request_id*/, std::int32_t /*matches*/,
                              std::int32_t /*ordinal*/, const RECT& /*rect*/) {}

// Runs on the control thread, and an empty url means about:blank. Every exit clears
// left_for_about_blank_ except a successful item-ID navigation.
bool CBrowserWnd::NavigateNow(const std::wstring& url_in, bool in_new_window,
                              bool delete_cache_entry, const std::optional<std::string>& post_data,
                              const std::wstring& headers) {
  if (!browser_) {
    std::lock_guard guard(site_->lock());
    left_for_about_blank_ = false;
    return false;
  }
  const std::wstring url = url_in.empty() ? std::wstring(L"about:blank") : url_in;
  if (StartsWithNoCase(url, L"javascript:") || StartsWithNoCase(url, L"vbscript:")) {
    // Scripts run in a loaded page, never in a new window.
    in_new_window = false;
    // The blank page is loaded first and its result ignored; the script URL itself then takes the
    // normal path below.
    base::win::ScopedVariant blank;
    V_VT(blank.Get()) = VT_BSTR;
    V_BSTR(blank.Get()) = ::SysAllocString(L"about:blank");
    CallControl([&] {
      return SUCCEEDED(browser_->Navigate2(blank.Get(), nullptr, nullptr, nullptr, nullptr));
    });
  }
  // The cached copy is removed first, so the control has to fetch the page again.
  if (delete_cache_entry) ::DeleteUrlCacheEntryW(url.c_str());
  base::win::ScopedVariant flags;
  // flags stays empty unless a new window is wanted.
  if (in_new_window) {
    V_VT(flags.Get()) = VT_I4;
    V_I4(flags.Get()) = navOpenInNewWindow;
  }
  base::win::ScopedVariant target;
  if (!::PathIsURLW(url.c_str())) {
    // A shell path: a folder is navigated to by its item-ID list, a file by its address; any
    // other item would be run, not shown.
    switch (shortcut::MakeShellTarget(url, target.Get())) {
      case shortcut::ShellTarget::kRefused: {
        std::lock_guard guard(site_->lock());
        left_for_about_blank_ = false;
        return false;
      }
      case shortcut::ShellTarget::kItemIds:
        if (CallControl([&] {
              return SUCCEEDED(
                  browser_->Navigate2(target.Get(), flags.Get(), nullptr, nullptr, nullptr));
            })) {
          return true;
        }
        static_cast<void>(target.Put());
        break;
      case shortcut::ShellTarget::kFileUrl:
      case shortcut::ShellTarget::kUnknown:
        break;
    }
  }
  // A target that MakeShellTarget already made a string is kept. Anything else, an empty variant
  // or an item-ID list whose navigation failed, is replaced with the URL as a BSTR of its exact
  // length.
  if (V_VT(target.Get()) != VT_BSTR) {
    V_VT(target.Put()) = VT_BSTR;
    V_BSTR(target.Get()) = ::SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
  }
  // The body goes to the control as the page's bytes, unchanged.
  base::win::ScopedVariant body;
  // With no post data the navigation goes ahead without a body. Post data that cannot be made into
  // a body cancels the navigation, and false is returned.
  const bool body_made = !post_data || shortcut::MakePostData(*post_data, body.Get());
  base::win::ScopedVariant header_value;
  if (!headers.empty()) {
    V_VT(header_value.Get()) = VT_BSTR;
    V_BSTR(header_value.Get()) =
        ::SysAllocStringLen(headers.data(), static_cast<UINT>(headers.size()));
  }
  bool ok = false;
  if (body_made) {
    ok = CallControl([&] {
      return SUCCEEDED(
          browser_->Navigate2(target.Get(), flags.Get(), nullptr, body.Get(), header_value.Get()));
    });
  }
  {
    std::lock_guard guard(site_->lock());
    left_for_about_blank_ = false;
  }
  return ok;
}

void CBrowserWnd::SetOpticalZoomAvailable(bool available) noexcept {
  g_optical_zoom_available.store(available);
}

// zoom_text_ keeps up to 31 characters of the text even without a control, so ReapplyZoom can
// apply it again later. With optical zoom allowed and available, the text's leading number goes to
// OLECMDID_OPTICAL_ZOOM, so "150%" sends 150. Otherwise the text becomes the CSS zoom of the body
// style.
void CBrowserWnd::Zoom(const std::wstring& percent_text, bool optical_allowed) {
  zoom_text_ = percent_text.substr(0, kMaxZoomTextChars);
  if (!browser_) return;
  if (optical_allowed && g_optical_zoom_available.load()) {
    VARIANT percent;
    V_VT(&percent) = VT_I4;
    V_I4(&percent) = static_cast<LONG>(std::wcstol(zoom_text_.c_str(), nullptr, 10));
    CallControl([&] {
      return SUCCEEDED(
          browser_->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &percent, nullptr));
    });
    return;
  }
  // Body-style zoom needs a loaded HTML document; without one nothing is applied until Zoom runs
  // again.
  const auto document = Document().As<IHTMLDocument2>();
  if (!document) return;
  CallControl([&] {
    const base::win::ComPtr<IHTMLStyle3> style3 = dom_links::BodyStyle(*document.Get());
    if (!style3) return false;
    base::win::ScopedBstr text(zoom_text_);
    VARIANT value;
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = text.Get();
    return SUCCEEDED(style3->put_zoom(value));
  });
}

// Base behaviour never marks a command handled. WM_COMMAND is forwarded to the root window as
// kMsgCommand, and kMsgCommand itself arrives with forward false, so it is never forwarded again.
void CBrowserWnd::OnCommand(WPARAM wparam, LPARAM lparam, bool* handled, bool forward) {
  if (handled) *handled = false;
  if (forward) {
    if (const HWND root = root_window_.load()) ::PostMessageW(root, kMsgCommand, wparam, lparam);
  }
}

void CBrowserWnd::OnCreate() {
  // exchange clears the stored size, so it is applied only once. Width sits in the high 32 bits
  // and height in the low.
  const std::uint64_t pending = pending_size_.exchange(0);
  if (pending != 0) {
    ResizeTo(static_cast<int>(pending >> 32), static_cast<int>(pending & 0xFFFFFFFFu));
  }
}

// Runs on the control thread inside its OLE initialisation. It creates the window and control,
// caches the control's interfaces, optionally marshals the IDispatch into a stream for another
// thread, connects events and lays the control out. Setting root_window_ releases
// StartControlThread's wait, so that comes last.
bool CBrowserWnd::CreateControl() {
  site_->SetThreadWindow(this);
  if (opener_) {
    // The opener's URL is read before the lock is taken here, since GetCurrentUrl takes a site
    // lock itself.
    std::wstring opener_url = opener_->GetCurrentUrl();
    std::lock_guard guard(site_->lock());
    opener_url_ = std::move(opener_url);
    opener_url_copied_ = true;
  }
  const HWND parent = parent_hwnd_.load();
  const HWND window = Create(initial_window_rect_, L"Browser", WS_CHILD, parent, nullptr);
  if (window) {
    ::SetPropW(window, kBrowserPtrProperty, this);
    base::win::ComPtr<IOleObject> object;
    IOleClientSite* const client_site = static_cast<IOleClientSite*>(site_);
    const HRESULT created =
        ::OleCreate(CLSID_WebBrowser, IID_IOleObject, OLERENDER_DRAW, nullptr, client_site,
                    static_cast<IStorage*>(site_), object.PutVoid());
    if (SUCCEEDED(created) && object) {
      CallControl([&] {
        object->SetHostNames(L"Varlowen Browser", nullptr);
        object->SetClientSite(client_site);
        ::OleSetContainedObject(object.Get(), TRUE);
        RECT rect = initial_window_rect_;
        object->DoVerb(OLEIVERB_SHOW, nullptr, client_site, -1, window, &rect);
        return true;
      });
      active_object_ = object.As<IOleInPlaceActiveObject>();
      browser_ = object.As<IWebBrowser2>();
      dispatch_ = object.As<IDispatch>();
      ole_object_ = std::move(object);
      // dispatch_stream_ is written under the site lock because TakeDispatchStream reads it from
      // another thread.
      if (marshal_ && dispatch_) {
        base::win::ComPtr<IStream> stream;
        if (SUCCEEDED(::CoMarshalInterThreadInterfaceInStream(IID_IDispatch, dispatch_.Get(),
                                                              stream.Put()))) {
          std::lock_guard guard(site_->lock());
          dispatch_stream_ = std::move(stream);
        }
      }
      if (event_sink_ && browser_) static_cast<void>(event_sink_->Connect(browser_.Get(), this));
      if (browser_)
        CallControl([&] { return SUCCEEDED(browser_->put_RegisterAsBrowser(VARIANT_TRUE)); });
      // Sizes the control to the parent's client area, as read by StartControlThread.
      LayoutControl(initial_window_rect_.right - initial_window_rect_.left,
                    initial_window_rect_.bottom - initial_window_rect_.top);
    }
  }
  if (dispatch_) {
    // The starter waits for this: from here on the control is in place.
    root_window_.store(::GetAncestor(parent, GA_ROOT));
    return true;
  }
  // No control: the view closes as when its page closes itself.
  destroyed_by_page_.store(true);
  closing_.store(true);
  DestroyControl();
  return false;
}

// teardown_started_ makes this run once, whether it is reached from kMsgDestroyControl,
// WM_DESTROY, the page's own destruction or a failed CreateControl. The steps run in this order:
// the browser is unregistered; unless the page already destroyed the control, it is stopped and
// sent to about:blank while messages are pumped; the sink, client site and object are released;
// the window is destroyed last, and its WM_DESTROY ends the message loop.
void CBrowserWnd::DestroyControl() {
  if (teardown_started_) return;
  teardown_started_ = true;
  finder_.Release();
  RestoreServerWindow();
  closing_.store(true);
  ::ImmDisableIME(0);
  dispatch_.Reset();
  if (browser_) {
    CallControl([&] { return SUCCEEDED(browser_->put_RegisterAsBrowser(VARIANT_FALSE)); });
    if (!destroyed_by_page_.load()) {
      // The flag is cleared before navigating, so PumpUntilTeardownDone waits for the sink to set
      // it again.
      if (event_sink_) event_sink_->set_teardown_flag(0);
      StopNow();
      if (!TearDownOnWindowDestroy() &&
          NavigateNow(L"about:blank", false, false, std::nullopt, std::wstring())) {
        PumpUntilTeardownDone();
      }
    }
    browser_.Reset();
  }
  active_object_.Reset();
  if (event_sink_) event_sink_->Disconnect();
  if (ole_object_) {
    CallControl([&] { return SUCCEEDED(::OleSetContainedObject(ole_object_.Get(), FALSE)); });
    CallControl([&] { return SUCCEEDED(ole_object_->SetClientSite(nullptr)); });
    // Messages queued by the client-site change are dispatched before Close.
    PumpPending();
    CallControl([&] { return SUCCEEDED(ole_object_->Close(OLECLOSE_NOSAVE)); });
    ole_object_.Reset();
  }
  if (const HWND window = hwnd()) ::DestroyWindow(window);
  site_->SetThreadWindow(nullptr);
}

// Reached from a checked kMsgControlWindowDestroyed notice. Setting destroyed_by_page_ first makes
// DestroyControl skip the stop and about:blank steps.
void CBrowserWnd::OnControlWindowDestroyed() {
  destroyed_by_page_.store(true);
  DestroyControl();
}

bool CBrowserWnd::PreTranslateKey(const MSG& /*message*/) { return false; }

bool CBrowserWnd::OnMarshalRequest(MarshalRequest& request) {
  // Only request kind 3 is served. The IWebBrowser2 is marshalled into a stream for the requesting
  // thread to unmarshal, and the request stays owned by the sender, only lent through the
  // registry.
  if (request.kind != 3 || !browser_) return false;
  base::win::ComPtr<IStream> stream;
  if (FAILED(::CoMarshalInterThreadInterfaceInStream(IID_IWebBrowser2, browser_.Get(),
                                                     stream.Put())) ||
      !stream) {
    return false;
  }
  request.stream = std::move(stream);
  return true;
}

void CBrowserWnd::ResizeTo(int width, int height) {
  // Also shows the window; the position and z-order stay unchanged.
  if (const HWND window = hwnd()) {
    ::SetWindowPos(window, nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_DEFERERASE);
  }
}

void CBrowserWnd::OnPageFocusChange(bool /*got*/) {}

void CBrowserWnd::OnThreadStart() {}
void CBrowserWnd::OnThreadEnd() {}

base::win::ComPtr<IDispatch> CBrowserWnd::RequestWindowForPage(bool /*popup*/) { return nullptr; }

HRESULT CBrowserWnd::QueryDownloadManager(void** out) {
  return download_manager_.QueryInterface(__uuidof(IDownloadManager), out);
}

void CBrowserWnd::OnFindRequest(std::unique_ptr<FindRequestRecord> request) {
  // The finder's result goes straight back through OnFindReply under the request's id.
  const PageFinder::Result result = finder_.Find(Document().Get(), request->text, request->forward);
  OnFindReply(request->request_id, result.matches, result.ordinal, result.rect);
}

void CBrowserWnd::OnStopFind() { finder_.Stop(); }

void CBrowserWnd::OnZoomPercent(std::int32_t percent) {
  wchar_t text[kMaxZoomTextChars + 1] = {};
  // Formats the number as percent text, for example 150 to "150%", so zoom_text_ keeps the same
  // form as a posted zoom text.
  std::swprintf(text, std::size(text), L"%d%%", static_cast<int>(percent));
  // The window's own zoom message, handled here on its thread.
  Zoom(text, true);
}

void CBrowserWnd::OnCaptureThumbnail() {
  const HWND window = hwnd();
  RECT bounds{};
  if (!window || !::GetWindowRect(window, &bounds)) return;
  const base::win::ComPtr<IDispatch> document = Document();
  std::optional<SkBitmap> picture;
  // Captures at the window's current outer size.
  CallControl([&] {
    picture = page_picture::CapturePage(document.Get(), window, bounds.right - bounds.left,
                                        bounds.bottom - bounds.top);
    return true;
  });
  // A window too small to picture is not captured; the request waits for the next page.
  if (picture) OnThumbnail(*picture);
}

void CBrowserWnd::OnReadEncoding() {
  const auto document = Document().As<IHTMLDocument2>();
  if (!document) return;
  base::win::ScopedBstr charset;
  if (!CallControl([&] { return SUCCEEDED(document->get_charset(charset.Put())); })) return;
  // The charset reaches OnEncodingChange as a narrow string made by ToUtf8Lossy.
  OnEncodingChange(base::win::ToUtf8Lossy(std::wstring(charset.View())));
}
LRESULT CBrowserWnd::OnEncodingMenu() { return 0; }

// --- Creation ------------------------------------------------------------------------------------

void CBrowserWnd::AttachSite(CBrowserEvent* sink, CWebBrowser* site, bool marshal,
                             CBrowserWnd* opener) {
  // Must come before StartControlThread: the view takes ownership of the sink, and site_ supplies
  // the lock that most state methods take.
  event_sink_.reset(sink);
  site_ = site;
  marshal_ = marshal;
  opener_ = opener;
}

// Called on the main thread. Each attempt starts the thread suspended and stores its id before
// resuming it, so OffControlThread is right from the thread's first step. It then waits for
// root_window_ while dispatching only WM_PARENTNOTIFY. A control that never comes up costs at
// least about 7 seconds per attempt before nullptr is returned.
HWND CBrowserWnd::StartControlThread(HWND parent, CWebBrowser* site) {
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    parent_hwnd_.store(parent);
    site_ = site;
    // A missing parent or an unreadable client rect starts the control at an empty rect.
    if (!parent || !::GetClientRect(parent, &initial_window_rect_)) initial_window_rect_ = RECT{};
    unsigned thread_id = 0;
    base::win::ScopedHandle thread(reinterpret_cast<HANDLE>(
        ::_beginthreadex(nullptr, 0, &ControlThreadMain, this, CREATE_SUSPENDED, &thread_id)));
    if (!thread) break;
    control_thread_id_.store(thread_id);
    control_thread_ = std::move(thread);
    ::ResumeThread(control_thread_.Get());
    for (int sleeps = 0; !root_window_.load();) {
      MSG message;
      if (::PeekMessageW(&message, nullptr, WM_PARENTNOTIFY, WM_PARENTNOTIFY, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
        continue;
      }
      // A thread that ended on its own has told its view (the window is null then).
      if (::WaitForSingleObject(control_thread_.Get(), 0) == WAIT_OBJECT_0) {
        return root_window_.load() ? hwnd() : nullptr;
      }
      if (++sleeps > kStartSleeps) break;
      ::Sleep(1);
    }
    if (root_window_.load()) return hwnd();
    // Gave up on this thread: it is ended where it hangs, and never tells anyone.
    ::TerminateThread(control_thread_.Get(), 0);
    ::WaitForSingleObject(control_thread_.Get(), INFINITE);
    // Drops everything the terminated thread may have set, without calling into it, so the next
    // attempt starts clean.
    ResetForRetry();
  }
  // No control thread: the view closes as when its page closes itself, told once from here.
  destroyed_by_page_.store(true);
  closing_.store(true);
  OnControlThreadExit();
  return nullptr;
}

// Detach rather than Release: the objects belong to a thread that was terminated, so nothing is
// called on them. The stream is detached under the site lock because TakeDispatchStream may read
// it at the same time.
void CBrowserWnd::ResetForRetry() noexcept {
  if (event_sink_) event_sink_->Abandon();
  static_cast<void>(ole_object_.Detach());
  static_cast<void>(browser_.Detach());
  static_cast<void>(dispatch_.Detach());
  static_cast<void>(active_object_.Detach());
  {
    std::lock_guard guard(site_->lock());
    static_cast<void>(dispatch_stream_.Detach());
  }
  server_window_ = nullptr;
  server_previous_proc_ = nullptr;
  root_window_.store(nullptr);
  closing_.store(false);
  destroyed_by_page_.store(false);
  teardown_started_ = false;
  control_thread_.Reset();
  control_thread_id_.store(0);
}

unsigned __stdcall CBrowserWnd::ControlThreadMain(void* self) noexcept {
  static_cast<CBrowserWnd*>(self)->RunControlThread();
  return 0;
}

void CBrowserWnd::RunControlThread() noexcept {
  OnThreadStart();
  {
    const base::win::ScopedOleInitializer ole;
    // OLE is uninitialised when this block ends, before OnThreadEnd and before the sink is freed.
    if (CreateControl()) RunMessageLoop();
  }
  OnThreadEnd();
  event_sink_.reset();
  // Last: once told, the view may be destroyed on the main thread at any moment.
  OnControlThreadExit();
}

// Returns on WM_QUIT or on a GetMessage error. An exception thrown while dispatching is swallowed
// and the loop resumes. From the third exception on, or once the window is gone,
// kMsgControlWindowDestroyed is posted to the parent with window_identifier_ as wparam.
void CBrowserWnd::RunMessageLoop() noexcept {
  int exceptions = 0;
  for (;;) {
    try {
      MSG message;
      for (;;) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) return;
        // While closing, PreTranslateMessage is skipped and every message is dispatched plainly.
        if (!closing_.load() && PreTranslateMessage(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
    } catch (...) {
      timer_counter_ = 0;
      ++exceptions;
      const HWND window = hwnd();
      if (exceptions >= 3 || !window || !::IsWindow(window)) {
        ::PostMessageW(parent_hwnd_.load(), kMsgControlWindowDestroyed,
                       static_cast<WPARAM>(window_identifier_), 0);
      }
    }
  }
}

// Dispatches messages on the control thread so the about:blank navigation can complete. It stops
// once the sink's teardown flag turns nonzero or after kTeardownPumpIterations passes. A WM_QUIT
// taken here is posted again, so RunMessageLoop still sees it and ends.
void CBrowserWnd::PumpUntilTeardownDone() {
  for (int i = 0; i < kTeardownPumpIterations; ++i) {
    if (event_sink_ && event_sink_->teardown_flag() != 0) return;
    MSG message;
    if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    } else {
      ::Sleep(1);
    }
  }
}

// Empties the queue once without waiting, and posts any WM_QUIT it takes again in the same way.
void CBrowserWnd::PumpPending() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// --- Closing -------------------------------------------------------------------------------------

bool CBrowserWnd::BeginClose() {
  // Only the first call goes on; every later call returns false.
  if (closing_.exchange(true)) return false;
  const HWND window = hwnd();
  const DWORD thread_id = control_thread_id_.load();
  if (control_thread_ && thread_id != 0) {
    // The watchdog gets its own handle: it closes it when it ends the thread, and the view keeps
    // its own either way.
    HANDLE copy = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), control_thread_.Get(), ::GetCurrentProcess(),
                          &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      watch_handle_.Reset(copy);
      // The watchdog is handed a duplicate and OnWatchdogExpired as its callback.
      // kMsgDestroyControl then starts DestroyControl on the control thread, which acts only
      // because closing_ was set above.
      XThreadGuard::WatchWithCallback(thread_id, copy, &OnWatchdogExpired, this);
    }
  }
  if (window) ::PostMessageW(window, kMsgDestroyControl, 1, 0);
  return true;
}

// Runs from the watchdog after it has ended the control thread, in place of the exit notice the
// thread can no longer give.
void CBrowserWnd::OnWatchdogExpired(void* self) {
  auto* const window = static_cast<CBrowserWnd*>(self);
  // The watchdog closed its handle when it ended the thread.
  static_cast<void>(window->watch_handle_.Release());
  window->OnControlThreadExit();
}

base::win::ComPtr<IStream> CBrowserWnd::TakeDispatchStream() {
  // Moves the marshalled IDispatch stream out to the caller, under the lock CreateControl writes
  // it with.
  std::lock_guard guard(site_->lock());
  return std::move(dispatch_stream_);
}

// --- State ---------------------------------------------------------------------------------------

void CBrowserWnd::SetPendingSize(int width, int height) noexcept {
  // Packs width into the high and height into the low 32 bits of one atomic, so OnCreate reads
  // both together. Example: 800 x 600 packs to 0x0000032000000258. A 0 x 0 size packs to 0, which
  // reads as nothing pending.
  const std::uint64_t packed =
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) << 32) |
      static_cast<std::uint32_t>(height);
  pending_size_.store(packed == 0 ? 0 : packed);
}

void CBrowserWnd::ClearPendingSize() noexcept { pending_size_.store(0); }

std::wstring CBrowserWnd::GetCurrentUrl() const {
  if (!site_) return std::wstring();
  // Any thread: the URL is copied out under the site lock.
  std::lock_guard guard(site_->lock());
  return current_url_;
}

void CBrowserWnd::SetCurrentUrl(const std::wstring& url_in) {
  if (closing_.load() || !site_) return;
  const std::wstring url = url_in.substr(0, kMaxUrlChars);
  const bool blank = EqualsNoCase(url, L"about:blank");
  std::lock_guard guard(site_->lock());
  if (!blank && ::UrlIsOpaqueW(url.c_str()) && !current_url_.empty()) return;
  if (EqualsNoCase(url, current_url_)) return;
  current_url_ = url;
  display_text_ = url.substr(0, kMaxDisplayChars);
  showing_about_blank_ = blank;
  document_mode_.store(DocumentModePrefixes::Current().SelectsDocumentMode(url));
}

// Returns the title to publish, or nothing while closing or when it equals what is shown. While
// about:blank is shown, every title becomes "about:blank". Titles share display_text_ with URLs,
// so a title equal to the current display text is not reported.
std::optional<std::wstring> CBrowserWnd::AcceptTitle(const std::wstring& text) {
  if (closing_.load() || !site_) return std::nullopt;
  std::lock_guard guard(site_->lock());
  std::wstring title = showing_about_blank_ ? std::wstring(L"about:blank") : text;
  title.resize(std::min(title.size(), kMaxDisplayChars));
  if (title == display_text_) return std::nullopt;
  display_text_ = title;
  return title;
}

bool CBrowserWnd::TakeRecentCtrlClick() noexcept {
  constexpr DWORD kCtrlClickMs = 1000;
  // True at most once per recorded click, and only within 1000 ms of it; unsigned subtraction
  // keeps this right when the tick count wraps. Example: a click at 5000 checked at 5800 gives
  // true and clears the click, while a check at 6200 gives false and keeps it.
  const bool recent =
      ctrl_click_ && ctrl_click_time_ != 0 && ::GetTickCount() - ctrl_click_time_ < kCtrlClickMs;
  if (recent) {
    ctrl_click_ = false;
    ctrl_click_time_ = 0;
  }
  return recent;
}

void CBrowserWnd::UiActivateOnce() {
  // exchange lets only the first caller after the flag is set activate the control.
  if (!ui_activation_pending_.exchange(false) || !ole_object_) return;
  // The page's window is watched first, so that the browser hears the focus arrive.
  if (visibility_.load() == kShown) FindServerWindow();
  CallControl([&] {
    return SUCCEEDED(
        ole_object_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, nullptr, -1, nullptr, nullptr));
  });
}

void CBrowserWnd::ReapplyZoom() {
  // Exactly "100%" is skipped; a text such as "125%" is applied again through Zoom.
  if (zoom_text_ != L"100%") Zoom(zoom_text_, true);
}

std::wstring CBrowserWnd::display_text() const {
  if (!site_) return std::wstring();
  std::lock_guard guard(site_->lock());
  return display_text_;
}

void CBrowserWnd::ForgetOpenerUrl() noexcept {
  if (!site_) return;
  std::lock_guard guard(site_->lock());
  // Clears only a URL that CreateControl copied from the opener.
  if (!opener_url_copied_) return;
  opener_url_.clear();
  opener_url_copied_ = false;
}

base::win::ComPtr<IDispatch> CBrowserWnd::Document() const {
  // Null without a browser or when get_Document fails.
  base::win::ComPtr<IDispatch> document;
  if (browser_) {
    CallControl([&] { return SUCCEEDED(browser_->get_Document(document.Put())); });
  }
  return document;
}

bool CBrowserWnd::TravelOneStep(int step) {
  // The control's GoBack and GoForward count from the entry it last committed, so steps asked for
  // before that entry's page has loaded would all land one entry away. Through the travel log,
  // each step goes from where the steps before it have sent the control.
  const int offset = travel_offset_ + step;
  base::win::ComPtr<ITravelLogStg> travel_log;
  if (const auto services = browser_.As<IServiceProvider>()) {
    static_cast<void>(services->QueryService(__uuidof(ITravelLogStg), __uuidof(ITravelLogStg),
                                             travel_log.PutVoid()));
  }
  bool moved = false;
  if (travel_log) {
    base::win::ComPtr<ITravelLogEntry> entry;
    moved = SUCCEEDED(travel_log->GetRelativeEntry(offset, entry.Put())) && entry &&
            CallControl([&] { return SUCCEEDED(travel_log->TravelTo(entry.Get())); });
  } else if (browser_) {
    // A control without a travel log service: one step of its own.
    moved = CallControl(
        [&] { return SUCCEEDED(step < 0 ? browser_->GoBack() : browser_->GoForward()); });
  }
  if (moved) travel_offset_ = offset;
  return moved;
}

bool CBrowserWnd::IsControlErrorPage(const std::wstring& url) {
  return StartsWithNoCase(url, L"res://") && (url.find(L"ieframe.dll/") != std::wstring::npos ||
                                              url.find(L"shdoclc.dll/") != std::wstring::npos);
}

bool CBrowserWnd::OffControlThread() const noexcept {
  // While no control thread runs, control_thread_id_ is 0 and every caller counts as off the
  // thread.
  return ::GetCurrentThreadId() != control_thread_id_.load();
}

// Returns 0 whether or not the post succeeds; the command runs later on the control thread and its
// result is lost.
LRESULT CBrowserWnd::PostMarshalledCommand(std::int32_t argument, std::int32_t command) {
  if (const HWND window = hwnd()) {
    ::PostMessageW(window, kMsgMarshalledCommand, static_cast<WPARAM>(argument),
                   MAKELONG(command, kMarshalledCommandTag));
  }
  return 0;
}

bool CBrowserWnd::PostToMainThread(UINT message, WPARAM wparam, LPARAM lparam) const noexcept {
  // False while the main thread's window is not yet known, or when the post fails.
  const HWND main_window = main_thread_window_.load();
  return main_window && ::PostMessageW(main_window, message, wparam, lparam);
}

// --- Window --------------------------------------------------------------------------------------

void CBrowserWnd::SetVisibility(std::int32_t state) {
  visibility_.store(state);
  last_left_click_.x = 0;
  const HWND window = hwnd();
  if (state == kShown) {
    ReloadKeyboardLayout();
    site_->SetActiveWindow(this);
    const HWND after = site_->z_order_window();
    if (window) {
      ::SetWindowPos(window, after ? after : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    FindServerWindow();
    if (window) ::PostMessageW(window, kMsgFocus, 0, 0);
  } else if (state == kHidden) {
    SaveKeyboardLayout();
    site_->ClearActiveWindow(this);
    if (window) ::ShowWindow(window, SW_HIDE);
  }
}

void CBrowserWnd::LayoutControl(int width, int height) {
  const auto in_place = ole_object_.As<IOleInPlaceObject>();
  if (!in_place) return;
  // The control's border falls outside the window.
  const RECT rect{-2, -2, width + 2, height + 2};
  CallControl([&] { return SUCCEEDED(in_place->SetObjectRects(&rect, &rect)); });
}

bool CBrowserWnd::ControlWindowDestroyedNotice(WPARAM wparam, LPARAM lparam) {
  // Only the notice this window posted itself, once, and not while it tears down anyway.
  if (reinterpret_cast<HWND>(wparam) != hwnd() || lparam == 0) return false;
  std::uint32_t expected = static_cast<std::uint32_t>(lparam);
  // compare_exchange consumes the token: only an lparam equal to the stored token succeeds and
  // resets it to 0, so a repeated or stale notice is refused.
  if (!destroyed_notice_token_.compare_exchange_strong(expected, 0)) return false;
  return !closing_.load();
}

void CBrowserWnd::ExecOnDocument(const GUID& group, DWORD command) {
  if (!browser_) return;
  base::win::ComPtr<IDispatch> document;
  if (FAILED(browser_->get_Document(document.Put())) || !document) return;
  // The command goes to the document's command target, not to the browser's.
  if (const auto target = document.As<IOleCommandTarget>()) {
    CallControl([&] {
      return SUCCEEDED(target->Exec(&group, command, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr));
    });
  }
}

// lparam 0 sets the text size to wparam. Otherwise wparam is the key of a lent TextSizeQuery,
// which receives the current size, or 5 when the size cannot be read, and 1 is returned.
LRESULT CBrowserWnd::HandleTextSize(WPARAM wparam, LPARAM lparam) {
  if (!server_window_ || !browser_) return 0;
  if (lparam == 0) {
    VARIANT size;
    V_VT(&size) = VT_I4;
    V_I4(&size) = static_cast<LONG>(wparam);
    CallControl([&] {
      return SUCCEEDED(
          browser_->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &size, nullptr));
    });
    return 0;
  }
  TextSizeQuery* const query = WindowRecordRegistry::FindLent<TextSizeQuery>(hwnd(), wparam);
  if (!query) return 0;
  base::win::ScopedVariant size;
  const bool read = CallControl([&] {
    return SUCCEEDED(
        browser_->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, size.Put()));
  });
  query->value = (read && size.Type() == VT_I4) ? V_I4(size.Get()) : 5;
  return 1;
}

LRESULT CBrowserWnd::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  // WindowProc is noexcept, so every exception is swallowed here and 0 returned.
  try {
    switch (message) {
      case WM_CREATE:
        OnCreate();
        return 0;
      case WM_DESTROY:
        ::PostQuitMessage(0);
        if (TearDownOnWindowDestroy() && !closing_.exchange(true)) {
          DestroyControl();
          site_->SetThreadWindow(nullptr);
        }
        return 0;
      case WM_SIZE:
        if (wparam != SIZE_MINIMIZED) LayoutControl(LOWORD(lparam), HIWORD(lparam));
        return 0;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        ::BeginPaint(window, &paint);
        ::EndPaint(window, &paint);
        return 1;
      }
      case WM_ERASEBKGND:
        return 1;
      case WM_NCDESTROY:
        ::RemovePropW(window, kBrowserPtrProperty);
        WindowRecordRegistry::DropWindow(window);
        return XWnd::WindowProc(window, message, wparam, lparam);
      case WM_COMMAND: {
        bool handled = false;
        OnCommand(wparam, lparam, &handled, true);
        return handled ? 0 : XWnd::WindowProc(window, message, wparam, lparam);
      }
      case WM_PARENTNOTIFY:
        // The destruction of the control's "Shell Embedding" child becomes a tokened notice posted
        // to this window and checked later by ControlWindowDestroyedNotice. Left clicks record the
        // screen position, sign-extended from the packed message position.
        if (LOWORD(wparam) == WM_DESTROY && !closing_.load()) {
          wchar_t class_name[64] = {};
          const HWND child = reinterpret_cast<HWND>(lparam);
          if (::GetClassNameW(child, class_name, 64) > 0 &&
              std::wstring_view(class_name) == L"Shell Embedding") {
            const std::uint32_t token = NewNoticeToken();
            destroyed_notice_token_.store(token);
            ::PostMessageW(window, kMsgControlWindowDestroyed, reinterpret_cast<WPARAM>(window),
                           static_cast<LPARAM>(token));
          }
        } else if (LOWORD(wparam) == WM_LBUTTONDOWN) {
          last_left_click_.x = static_cast<LONG>(static_cast<short>(LOWORD(::GetMessagePos())));
          last_left_click_.y = static_cast<LONG>(static_cast<short>(HIWORD(::GetMessagePos())));
        }
        return 0;
      case kMsgAlive:
        return 1;
      case kMsgCurrentUrl: {
        // wparam keys a CurrentUrlReply lent by the sender, which keeps ownership and reads url
        // after 1 is returned.
        CurrentUrlReply* const reply =
            WindowRecordRegistry::FindLent<CurrentUrlReply>(window, wparam);
        if (!reply) return 0;
        reply->url = GetCurrentUrl();
        return 1;
      }
      case kMsgMarshalRequest: {
        MarshalRequest* const request =
            WindowRecordRegistry::FindLent<MarshalRequest>(window, wparam);
        return request && OnMarshalRequest(*request) ? 1 : 0;
      }
      case kMsgControlWindowDestroyed:
        if (ControlWindowDestroyedNotice(wparam, lparam)) OnControlWindowDestroyed();
        return 0;
      case kMsgEventSink:
        if (event_sink_) event_sink_->OnWindowMessage(wparam, lparam);
        return 0;
      case kMsgCommand: {
        bool handled = false;
        OnCommand(wparam, lparam, &handled, false);
        return 0;
      }
      case kMsgExecWB:
        // Runs only once the server window has been found; the root window is made active again
        // afterwards.
        if (server_window_ && browser_) {
          CallControl([&] {
            return SUCCEEDED(browser_->ExecWB(static_cast<OLECMDID>(wparam),
                                              OLECMDEXECOPT_DODEFAULT, nullptr, nullptr));
          });
          ::SetActiveWindow(root_window_.load());
        }
        return 0;
      case kMsgTextSize:
        return HandleTextSize(wparam, lparam);
      case kMsgZoomText:
        // Taking the record ends the registry's ownership, and the record is freed at the end of
        // the case.
        if (auto record = WindowRecordRegistry::Take<ZoomTextRecord>(window, wparam)) {
          Zoom(record->text, true);
        }
        return 0;
      case kMsgVisibility:
        SetVisibility(static_cast<std::int32_t>(wparam));
        return 0;
      case kMsgNavigate:
        if (auto record = WindowRecordRegistry::Take<NavigateRecord>(window, wparam)) {
          NavigateNow(record->url, LOWORD(lparam) != 0, HIWORD(lparam) != 0, std::nullopt,
                      std::wstring());
        }
        return 0;
      case kMsgDestroyControl:
        // Only a close this process began (BeginClose marks the window first).
        if (closing_.load()) DestroyControl();
        return 0;
      case kMsgDocumentCommand:
        ExecOnDocument(kBrowserCommandGroup, static_cast<DWORD>(wparam));
        return 0;
      case kMsgFocus:
        FocusServerWindow(static_cast<std::int32_t>(wparam));
        return 0;
      case kMsgResize:
        ResizeTo(static_cast<int>(wparam), static_cast<int>(lparam));
        return 0;
      case kMsgEncodingMenu:
        return OnEncodingMenu();
      case kMsgNavigation:
        // Only posts carrying kNavigationMark in lparam are honoured; any other post leaves its
        // record in the registry.
        if (lparam == kNavigationMark) {
          if (auto record = WindowRecordRegistry::Take<NavigationRecord>(window, wparam)) {
            NavigateNow(record->url, record->in_new_window, record->delete_cache_entry,
                        record->post_data, record->headers);
          }
        }
        return 0;
      case kMsgMshtmlCommand:
        ExecOnDocument(kMshtmlCommandGroup, static_cast<DWORD>(wparam));
        return 0;
      case kMsgZoomPercent:
        OnZoomPercent(static_cast<std::int32_t>(wparam));
        return 0;
      case kMsgGoBack:
        // Stops at the first step the history cannot take.
        for (WPARAM i = 0; i < wparam && browser_; ++i) {
          if (!TravelOneStep(-1)) break;
        }
        return 0;
      // Unlike going back, going forward also passes the message on to the base handler.
      case kMsgGoForward:
        for (WPARAM i = 0; i < wparam && browser_; ++i) {
          if (!TravelOneStep(1)) break;
          // The control's back list grows by a page that is not new: its commit takes none.
          if (event_sink_) event_sink_->CountReplayedForwardStep();
        }
        return XWnd::WindowProc(window, message, wparam, lparam);
      case kMsgFavIconDownloaded:
        if (auto record = WindowRecordRegistry::Take<FavIconDownloadRecord>(window, wparam)) {
          OnFavIconDownloaded(std::move(record));
        }
        return 0;
      case kMsgEncodingCommand:
        if (const auto target = browser_.As<IOleCommandTarget>()) {
          CallControl([&] {
            return SUCCEEDED(target->Exec(&kMshtmlCommandGroup, static_cast<DWORD>(wparam),
                                          OLECMDEXECOPT_DODEFAULT, nullptr, nullptr));
          });
        }
        return 0;
      case kMsgReadEncoding:
        OnReadEncoding();
        return 0;
      case kMsgFind:
        if (auto record = WindowRecordRegistry::Take<FindRequestRecord>(window, wparam)) {
          OnFindRequest(std::move(record));
        }
        return 0;
      case kMsgStopFind:
        OnStopFind();
        return 0;
      case kMsgCaptureThumbnail:
        OnCaptureThumbnail();
        return 0;
      case kMsgMarshalledCommand:
        // The tagged code arrives in lparam, and RunMarshalledCommand runs it at once because this
        // is the control thread.
        return RunMarshalledCommand(static_cast<std::int32_t>(wparam),
                                    static_cast<std::int32_t>(lparam));
      default:
        return XWnd::WindowProc(window, message, wparam, lparam);
    }
  } catch (...) {
    return 0;
  }
}
