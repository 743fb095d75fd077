#include "web_browser_control.h"

#include <mshtmdid.h>
#include <olectl.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "base/win/com_ptr.h"
#include "call_log.h"
#include "channel_server.h"
#include "control_drop_target.h"
#include "control_messages.h"
#include "control_registry.h"
#include "frame_browser.h"
#include "guids.h"
#include "html_document.h"
#include "html_window.h"
#include "travel_log_storage.h"
#include "url_util.h"

namespace standin {

using base::win::ComPtr;
using base::win::MakeCom;
namespace {

// TESSEL_STANDIN_DROP_TARGET=off: controls do not register their drop target. Registering one
// exports it from the control thread's apartment, and Wine serves at most 63 exporting
// apartments over a process's life (the 64th hangs in RegisterDragDrop): a test that opens more
// views than that in one host turns registration off.
bool DropTargetOffByEnvironment() {
  // If the value does not fit in 8 characters, GetEnvironmentVariableW returns the size it needs,
  // so only exactly three characters are compared. An unset variable gives 0 and leaves drop
  // targets on. Matching "off" ignores case.
  wchar_t value[8];
  const DWORD length = ::GetEnvironmentVariableW(L"TESSEL_STANDIN_DROP_TARGET", value, 8);
  return length == 3 && ::CompareStringOrdinal(value, 3, L"off", 3, TRUE) == CSTR_EQUAL;
}

// Ids start at 1. The counter is atomic, so concurrent constructions still get distinct ids.
std::atomic<int> g_next_control_id{1};

// The misc status of the real control's class: RECOMPOSEONRESIZE, CANTLINKINSIDE, INSIDEOUT,
// ACTIVATEWHENVISIBLE, SETCLIENTSITEFIRST.
constexpr DWORD kMiscStatus = 0x20191;

LogFields RectFields(const RECT& r) {
  LogFields fields;
  fields.Add("left", r.left).Add("top", r.top).Add("right", r.right).Add("bottom", r.bottom);
  return fields;
}

std::wstring GuidText(REFGUID guid) {
  wchar_t text[64];
  const int length = ::StringFromGUID2(guid, text, 64);
  // StringFromGUID2 counts the terminating NUL and returns 0 on failure, so a failure gives an
  // empty string and success drops the NUL.
  return std::wstring(text, length > 0 ? length - 1 : 0);
}

}  // namespace

ComPtr<WebBrowserControl> WebBrowserControl::Create() {
  // Returns null if allocation fails or no notify window can be made, because without that window
  // nothing can be posted to the control.
  auto control = ComPtr<WebBrowserControl>::Adopt(new (std::nothrow) WebBrowserControl());
  if (!control) return nullptr;
  if (!control->windows_.CreateNotifyWindow()) return nullptr;
  // The registry entry ties the id to the notify window and the creating thread.
  ControlRegistry::Get().Add({control->id_, control->windows_.notify(), ::GetCurrentThreadId()});
  StartChannelServer();
  LogCall(control->id_, "Create", LogFields().Add("thread", ::GetCurrentThreadId()));
  return control;
}

// events_ takes *events_point_ and top_ takes TopDispatch(), so they depend on members set
// earlier. Initialisation follows the member declaration order in the header, not the order of
// this list.
WebBrowserControl::WebBrowserControl()
    : id_(g_next_control_id++),
      site_(id_),
      windows_(*this),
      events_point_(MakeCom<ConnectionPoint>(DIID_DWebBrowserEvents2,
                                             static_cast<IConnectionPointContainer*>(this))),
      old_events_point_(MakeCom<ConnectionPoint>(DIID_DWebBrowserEvents,
                                                 static_cast<IConnectionPointContainer*>(this))),
      property_point_(MakeCom<ConnectionPoint>(IID_IPropertyNotifySink,
                                               static_cast<IConnectionPointContainer*>(this))),
      events_(id_, *events_point_),
      top_(this, nullptr, L"", L"top", TopDispatch()) {
  // Drop-target registration is on unless the environment turns it off, and
  // SetDropTargetRegistration can change it later.
  options_.register_as_drop_target = !DropTargetOffByEnvironment();
}

WebBrowserControl::~WebBrowserControl() {
  // The control leaves the registry first, so no later lookup by id finds a control being torn
  // down.
  ControlRegistry::Get().Remove(id_);
  LogCall(id_, "Destroyed");
  // The registration is revoked before the control's own target is disconnected.
  drop_registration_.Reset();
  // The container may keep its wrapper (and so the control's own target) longer.
  if (own_drop_target_) own_drop_target_->Disconnect();
  top_.Detach();
  // The connection points are disconnected so that sinks still holding them get no further calls
  // into this control. The windows are destroyed last.
  events_point_->Disconnect();
  old_events_point_->Disconnect();
  property_point_->Disconnect();
  windows_.DestroyAll();
}

IDispatch* WebBrowserControl::TopDispatch() noexcept {
  // The two casts select the IDispatch reached through IWebBrowser2 among the class's bases.
  return static_cast<IDispatch*>(static_cast<IWebBrowser2*>(this));
}

void* WebBrowserControl::QueryOther(REFIID iid) noexcept {
  // A query for kIidStandinControl returns the object's identity; any other IID handled here gives
  // null.
  return iid == kIidStandinControl ? Identity() : nullptr;
}

uint32_t WebBrowserControl::RegisterFrame(Frame& frame) {
  // Ids only increase, so a message that carries the id of a frame that has since unregistered
  // finds nothing instead of another frame.
  const uint32_t id = next_frame_id_++;
  // Only a raw pointer is stored, so a frame must call UnregisterFrame before it is destroyed.
  frames_[id] = &frame;
  return id;
}

void WebBrowserControl::UnregisterFrame(uint32_t id) noexcept { frames_.erase(id); }

Frame* WebBrowserControl::FindFrame(uint32_t id) const noexcept {
  const auto it = frames_.find(id);
  return it == frames_.end() ? nullptr : it->second;
}

void WebBrowserControl::PostTask(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  // Ownership of the task travels in lparam. If posting fails, owned still holds the task, deletes
  // it, and the task never runs.
  if (::PostMessageW(windows_.notify(), kTaskMessage, 0, reinterpret_cast<LPARAM>(owned.get()))) {
    owned.release();  // the notify window runs and deletes it
  }
}

HtmlDocument* WebBrowserControl::top_document() const noexcept { return top_.document(); }

bool WebBrowserControl::OnNotifyMessage(UINT message, WPARAM wparam, LPARAM lparam,
                                        LRESULT& result) {
  // A handler may release the last outside reference, so this reference keeps the control alive
  // until the switch returns.
  const ComPtr<WebBrowserControl> keep(this);
  switch (message) {
    case kStartLoadMessage:
      // wparam carries the frame id and lparam is passed to the frame. A frame that is gone is
      // skipped.
      if (Frame* frame = FindFrame(static_cast<uint32_t>(wparam))) {
        frame->OnStartLoad(static_cast<uint32_t>(lparam));
      }
      result = 0;
      return true;
    case kLoadFinishedMessage: {
      // TakeLoadResult takes ownership back from lparam, so the result is freed even when its
      // frame no longer exists.
      std::unique_ptr<LoadResult> load = TakeLoadResult(lparam);
      if (Frame* frame = FindFrame(load->request.frame_id)) frame->OnLoadFinished(std::move(load));
      result = 0;
      return true;
    }
    case kTaskMessage: {
      // The task is taken back from lparam and deleted after it runs.
      const std::unique_ptr<std::function<void()>> task(
          reinterpret_cast<std::function<void()>*>(lparam));
      (*task)();
      result = 0;
      return true;
    }
    case kChannelMessage:
      // The channel call's result becomes the message result returned to the sender.
      result = RunChannelCall(*this, lparam);
      return true;
    default:
      return false;
  }
}

// --- The container's calls at each new document -------------------------------------------

void WebBrowserControl::OnDocumentCommitted(Frame& frame, bool) {
  // Every new document asks its host for the UI flags and the download control, as the real
  // control's documents do.
  static_cast<void>(site_.GetHostInfo());
  // The host's ambient download control is used when it gives one; otherwise images, videos and
  // background sounds are allowed.
  if (const std::optional<long> value = site_.AmbientDownloadControl()) {
    download_control_ = *value;
  } else {
    download_control_ = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
  }
  // A new top document gets a new server window, and the drop target is registered on that window.
  // The hover address is cleared and the document is laid out to the embedding window.
  if (frame.is_top()) {
    if (windows_.view()) {
      // The old registration is revoked before its server window is replaced.
      drop_registration_.Reset();
      if (const HWND server = windows_.RecreateServer()) RegisterServerDropTarget(server);
    }
    hover_url_.clear();
    LayOutTop();
    return;
  }
  // A frame's page takes the size of its element in the parent's page.
  Frame* parent = frame.parent();
  HtmlDocument* parent_document = parent ? parent->document() : nullptr;
  if (!parent_document || !frame.document()) return;
  // The child's index among the parent's frame browsers is used as the index into page().frames(),
  // so both lists must be in the same order. For example, the second FRAME browser takes the size
  // of frames()[1].
  for (int i = 0; i < parent_document->frame_count(); ++i) {
    if (&parent_document->FrameBrowserAt(i)->GetFrame() == &frame) {
      const page::Node* element = parent_document->page().frames()[static_cast<size_t>(i)];
      frame.document()->LayOut(element->box.Width(), element->box.Height());
    }
  }
  // The repaint happens even when no element matched the frame.
  Repaint();
}

void WebBrowserControl::OnTopDocumentComplete() { Repaint(); }

void WebBrowserControl::RegisterServerDropTarget(HWND server) {
  // With registration turned off, no target is created or registered.
  if (!options_.register_as_drop_target) return;
  if (!own_drop_target_) own_drop_target_ = MakeCom<ControlDropTarget>(*this);
  // The container may supply a target of its own (it is given the control's target); without one,
  // the control's target is registered.
  ComPtr<IDropTarget> target = site_.GetDropTarget(own_drop_target_.Get());
  if (!target) target = ComPtr<IDropTarget>(own_drop_target_.Get());
  const HRESULT hr = ::RegisterDragDrop(server, target.Get());
  LogNote(id_, "RegisterDragDrop",
          LogFields()
              .AddHex("result", hr)
              .AddBool("container_target", target.Get() != own_drop_target_.Get()));
  // Only a successful registration is recorded. registered_drop_target_ keeps the registered
  // target alive while the server window uses it.
  if (SUCCEEDED(hr)) {
    drop_registration_.Reset(server);
    registered_drop_target_ = std::move(target);
  }
}

void WebBrowserControl::SetDropTargetRegistration(bool registered) {
  options_.register_as_drop_target = registered;
  // Turning registration off revokes it. Turning it on registers now only if there is a server
  // window and no registration yet; otherwise the next server window created by RecreateServer
  // picks it up.
  if (!registered && drop_registration_) {
    drop_registration_.Reset();
    registered_drop_target_.Reset();
  } else if (registered && !drop_registration_ && windows_.server()) {
    RegisterServerDropTarget(windows_.server());
  }
}

void WebBrowserControl::UpdateSecureState(const std::wstring& url) {
  // An https address gives the 128-bit lock and anything else gives unsecure. The event fires only
  // when the state changes.
  const long state = HasScheme(url, L"https") ? secureLockIconSecure128Bit : secureLockIconUnsecure;
  if (state == secure_state_) return;
  secure_state_ = state;
  events_.SetSecureLockIcon(state);
}

void WebBrowserControl::UpdateNavigationCommands() {
  // Both command events fire on every call, even when neither state changed, and the cached flags
  // follow them.
  const bool back = travel_log_.BackCount() > 0;
  const bool forward = travel_log_.ForwardCount() > 0;
  events_.CommandStateChange(CSC_NAVIGATEBACK, back);
  events_.CommandStateChange(CSC_NAVIGATEFORWARD, forward);
  back_enabled_ = back;
  forward_enabled_ = forward;
}

HRESULT WebBrowserControl::TravelTo(int index) {
  const TravelEntry* target = travel_log_.At(index);
  const TravelEntry* current = travel_log_.At(travel_log_.current());
  // An index outside the log, a missing current entry, or the current index itself gives E_FAIL.
  if (!target || !current || index == travel_log_.current()) return E_FAIL;
  LogNote(id_, "TravelTo", LogFields().Add("index", index).Add("url", target->url));
  // A different top address, or no document, makes a full top-level navigation that carries the
  // target index.
  if (target->url != current->url || !top_.document()) {
    NavigationRequest request;
    request.url = target->url;
    request.kind = NavigationKind::kTravel;
    request.travel_index = index;
    return top_.Navigate(std::move(request));
  }
  // The same page: only frames move, each to its address in the target entry.
  std::vector<std::pair<std::wstring, std::wstring>> moves;
  // Frames whose address differs in the target, or that are absent from the current entry, move to
  // the target's address. For example, current {a: u1} and target {a: u2, b: u3} move a to u2 and
  // b to u3.
  for (const auto& [path, url] : target->frames) {
    const std::optional<std::wstring> now = current->FrameUrl(path);
    if (!now || *now != url) moves.emplace_back(path, url);
  }
  // Frames recorded now but absent from the target go back to their initial address.
  for (const auto& [path, url] : current->frames) {
    if (!target->FrameUrl(path)) {
      if (Frame* frame = top_.FindByPath(path)) moves.emplace_back(path, frame->initial_url());
    }
  }
  // When nothing needs to move, only the log position changes and the back and forward commands
  // are updated.
  if (moves.empty()) {
    travel_log_.SetCurrent(index);
    UpdateNavigationCommands();
    return S_OK;
  }
  for (const auto& [path, url] : moves) {
    // Paths with no frame are skipped, and navigation failures are ignored, so the call still
    // returns S_OK.
    if (Frame* frame = top_.FindByPath(path)) {
      NavigationRequest request;
      request.url = url;
      request.kind = NavigationKind::kTravel;
      request.travel_index = index;
      static_cast<void>(frame->Navigate(std::move(request)));
    }
  }
  return S_OK;
}

// --- Windows ---------------------------------------------------------------------------------

void WebBrowserControl::LayOutTop() {
  HtmlDocument* document = top_.document();
  if (!document) return;
  RECT client{};
  // Without an embedding window the client rectangle stays empty and the document is laid out at 0
  // by 0.
  if (windows_.embedding()) ::GetClientRect(windows_.embedding(), &client);
  document->LayOut(client.right - client.left, client.bottom - client.top);
  Repaint();
}

void WebBrowserControl::Repaint() {
  // FALSE skips erasing the background, because Paint covers the whole invalid area itself.
  if (windows_.server()) ::InvalidateRect(windows_.server(), nullptr, FALSE);
}

void WebBrowserControl::Paint(HWND window) {
  PAINTSTRUCT paint;
  const HDC dc = ::BeginPaint(window, &paint);
  // EndPaint is still called when BeginPaint returned no DC.
  if (dc) {
    if (HtmlDocument* document = top_.document()) {
      // Without a document the area is filled with white.
      document->Paint(dc, POINT{0, 0}, paint.rcPaint);
    } else {
      ::FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
  }
  ::EndPaint(window, &paint);
}

bool WebBrowserControl::OnEmbeddingMessage(HWND window, UINT message, WPARAM, LPARAM,
                                           LRESULT& result) {
  switch (message) {
    case WM_SIZE:
      // The view and server windows are sized to the embedding window's client area, then the page
      // is laid out again.
      if (window == windows_.embedding()) {
        // Also when someone else moved the window (SetWindowPos on "Shell Embedding").
        RECT client{};
        ::GetClientRect(window, &client);
        if (windows_.view()) {
          ::SetWindowPos(windows_.view(), nullptr, 0, 0, client.right, client.bottom,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (windows_.server()) {
          ::SetWindowPos(windows_.server(), nullptr, 0, 0, client.right, client.bottom,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        LayOutTop();
      }
      result = 0;
      return true;
    case WM_SETFOCUS:
      // Focus given to the embedding window is passed on to the server window.
      if (windows_.server()) ::SetFocus(windows_.server());
      result = 0;
      return true;
    case WM_DESTROY:
      // When the embedding window is destroyed from outside, the control forgets its windows,
      // drops the registration and clears both activation states, so the next activation builds
      // them again. Returning false lets default processing continue.
      if (window == windows_.embedding()) {
        LogNote(id_, "EmbeddingDestroyed");
        if (drop_registration_) {
          drop_registration_.Reset();
          registered_drop_target_.Reset();
        }
        windows_.ForgetEmbedding();
        in_place_active_ = false;
        ui_active_ = false;
      }
      return false;
    default:
      return false;
  }
}

// --- IOleObject ------------------------------------------------------------------------------

HRESULT WebBrowserControl::SetClientSite(IOleClientSite* site) {
  LogCall(id_, "SetClientSite", LogFields().AddBool("site", site != nullptr));
  // The site it has already (OleCreate gave it): nothing to ask again, as with the real control.
  if (site && site == site_.client_site()) return S_OK;
  site_.Attach(site);
  // Ambient offline and silent values override the options only when the host answers.
  if (const std::optional<bool> offline = site_.ambient_offline()) options_.offline = *offline;
  if (const std::optional<bool> silent = site_.ambient_silent()) options_.silent = *silent;
  return S_OK;
}

HRESULT WebBrowserControl::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = site_.client_site();
  // The returned site gets its own reference, as the COM out-parameter rule requires.
  if (*site) (*site)->AddRef();
  return S_OK;
}

HRESULT WebBrowserControl::SetHostNames(LPCOLESTR app, LPCOLESTR object) {
  LogCall(id_, "SetHostNames", LogFields().Add("app", app).Add("object", object));
  return S_OK;
}

HRESULT WebBrowserControl::Close(DWORD save_option) {
  LogCall(id_, "Close", LogFields().Add("save_option", save_option));
  // A second Close does nothing and still returns S_OK.
  if (closed_) return S_OK;
  // OnQuit sinks may release the control, so a reference is held until Close returns.
  const ComPtr<WebBrowserControl> keep(this);
  events_.OnQuit();
  top_.Stop();
  static_cast<void>(InPlaceDeactivate());
  closed_ = true;
  return S_OK;
}

HRESULT WebBrowserControl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                                  LPCRECT position) {
  LogFields fields;
  fields.Add("verb", verb)
      .AddBool("parent", parent != nullptr)
      .AddHex("window", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent)));
  if (position) {
    fields.Add("left", position->left)
        .Add("top", position->top)
        .Add("right", position->right)
        .Add("bottom", position->bottom);
  }
  LogCall(id_, "DoVerb", std::move(fields));
  // The site passed to DoVerb is used only when the control has none yet.
  if (site && !site_.client_site()) site_.Attach(site);
  switch (verb) {
    case OLEIVERB_SHOW:
    case OLEIVERB_PRIMARY: {
      // Shown means shown and active: the real control also UI-activates (and takes the focus).
      const HRESULT hr = ActivateInPlace(parent, position);
      if (FAILED(hr)) return hr;
      site_.ShowObject();
      return ActivateUI();
    }
    case OLEIVERB_INPLACEACTIVATE: {
      const HRESULT hr = ActivateInPlace(parent, position);
      if (FAILED(hr)) return hr;
      // The embedding window is shown only while the Visible flag is set.
      if (windows_.embedding() && options_.visible) ::ShowWindow(windows_.embedding(), SW_SHOW);
      return S_OK;
    }
    case OLEIVERB_UIACTIVATE:
      return ActivateUI();
    case OLEIVERB_HIDE:
      if (windows_.embedding()) ::ShowWindow(windows_.embedding(), SW_HIDE);
      return S_OK;
    case OLEIVERB_DISCARDUNDOSTATE:
      return S_OK;
    default:
      // Any verb not listed above is reported as invalid.
      return OLEOBJ_S_INVALIDVERB;
  }
}

HRESULT WebBrowserControl::ActivateInPlace(HWND parent_hint, LPCRECT position) {
  // When already active, the call only moves the window to the new position.
  if (in_place_active_ && windows_.embedding()) {
    if (position) windows_.SetPosition(*position);
    return S_OK;
  }
  IOleInPlaceSite* site = site_.in_place_site();
  HWND parent = parent_hint;
  RECT rect = position ? *position : RECT{};
  if (site) {
    const HRESULT can = site->CanInPlaceActivate();
    LogSite(id_, "CanInPlaceActivate", LogFields().AddHex("result", can));
    // Any answer other than S_OK, including S_FALSE, refuses activation.
    if (can != S_OK) return E_FAIL;
    // The window first, then the activation: the real control's order.
    if (const HWND site_window = site_.GetWindow()) parent = site_window;
    LogSite(id_, "OnInPlaceActivate", LogFields().AddHex("result", site->OnInPlaceActivate()));
    const SiteCalls::WindowContext context = site_.GetWindowContext();
    LogSite(id_, "GetWindowContext", LogFields().AddHex("result", context.result));
    // An explicit position wins over the one from the window context.
    if (!position && SUCCEEDED(context.result)) rect = context.position;
  }
  // Without a parent window from the hint or the site, activation fails.
  if (!parent) return E_FAIL;
  if (!windows_.CreateEmbedding(parent, rect)) return E_FAIL;
  in_place_active_ = true;
  // When a document already exists, as on reactivation, a new server window is created, registered
  // as a drop target and laid out.
  if (top_.document()) {
    if (const HWND server = windows_.RecreateServer()) RegisterServerDropTarget(server);
    LayOutTop();
  }
  return S_OK;
}

HRESULT WebBrowserControl::ActivateUI() {
  if (!in_place_active_) {
    // Null hints mean the parent window must come from the site.
    const HRESULT hr = ActivateInPlace(nullptr, nullptr);
    if (FAILED(hr)) return hr;
  }
  if (windows_.embedding() && options_.visible) ::ShowWindow(windows_.embedding(), SW_SHOW);
  // The site is told about UI activation only once until UIDeactivate resets the state.
  if (!ui_active_) {
    ui_active_ = true;
    site_.ActivateUI(static_cast<IOleInPlaceActiveObject*>(this));
    site_.ShowUI(static_cast<IOleInPlaceActiveObject*>(this),
                 static_cast<IOleCommandTarget*>(this));
  }
  // Focus goes to the server window when there is one, else to the embedding window.
  const HWND focus = windows_.server() ? windows_.server() : windows_.embedding();
  if (focus) ::SetFocus(focus);
  return S_OK;
}

HRESULT WebBrowserControl::EnumVerbs(IEnumOLEVERB** out) {
  if (out) *out = nullptr;
  // OLE_S_USEREG tells the caller to read the verbs from the registry.
  return OLE_S_USEREG;
}

HRESULT WebBrowserControl::GetUserClassID(CLSID* clsid) { return GetClassID(clsid); }

HRESULT WebBrowserControl::SetExtent(DWORD aspect, SIZEL* size) {
  if (!size) return E_INVALIDARG;
  LogCall(id_, "SetExtent",
          LogFields().Add("aspect", aspect).Add("cx", size->cx).Add("cy", size->cy));
  // The extent is only stored; both GetExtent overloads return it.
  extent_ = *size;
  return S_OK;
}

HRESULT WebBrowserControl::GetExtent(DWORD, SIZEL* size) {
  if (!size) return E_INVALIDARG;
  *size = extent_;
  return S_OK;
}

HRESULT WebBrowserControl::Advise(IAdviseSink* sink, DWORD* connection) {
  if (!connection) return E_POINTER;
  // Only one sink is kept, so a second Advise replaces the first. The connection is always 1.
  advise_sink_ = ComPtr<IAdviseSink>(sink);
  *connection = 1;
  return S_OK;
}

HRESULT WebBrowserControl::Unadvise(DWORD connection) {
  // Only connection 1 with a sink attached can be removed.
  if (connection != 1 || !advise_sink_) return OLE_E_NOCONNECTION;
  advise_sink_.Reset();
  return S_OK;
}

HRESULT WebBrowserControl::GetMiscStatus(DWORD, DWORD* status) {
  if (!status) return E_POINTER;
  *status = kMiscStatus;
  return S_OK;
}

// --- IOleInPlaceObject, IOleInPlaceActiveObject ----------------------------------------------

HRESULT WebBrowserControl::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = windows_.embedding();
  // E_FAIL reports that no embedding window exists, for example before activation.
  return *window ? S_OK : E_FAIL;
}

HRESULT WebBrowserControl::InPlaceDeactivate() {
  LogCall(id_, "InPlaceDeactivate");
  // When not active, there is nothing to undo and no site call.
  if (!in_place_active_) return S_OK;
  // Order: UI deactivation, then revoking drag-drop, then destroying the windows, and only then
  // notifying the site.
  static_cast<void>(UIDeactivate());
  if (drop_registration_) {
    drop_registration_.Reset();
    registered_drop_target_.Reset();
  }
  windows_.DestroyEmbedding();
  in_place_active_ = false;
  if (IOleInPlaceSite* site = site_.in_place_site()) {
    LogSite(id_, "OnInPlaceDeactivate", LogFields().AddHex("result", site->OnInPlaceDeactivate()));
  }
  return S_OK;
}

HRESULT WebBrowserControl::UIDeactivate() {
  LogCall(id_, "UIDeactivate");
  if (!ui_active_) return S_OK;
  ui_active_ = false;
  // The UI is hidden before the site is told about UI deactivation.
  site_.HideUI();
  if (IOleInPlaceSite* site = site_.in_place_site()) {
    LogSite(id_, "OnUIDeactivate", LogFields().AddHex("result", site->OnUIDeactivate(FALSE)));
  }
  return S_OK;
}

HRESULT WebBrowserControl::SetObjectRects(LPCRECT position, LPCRECT clip) {
  if (!position) return E_INVALIDARG;
  LogFields fields = RectFields(*position);
  if (clip) {
    fields.Add("clip_left", clip->left)
        .Add("clip_top", clip->top)
        .Add("clip_right", clip->right)
        .Add("clip_bottom", clip->bottom);
  }
  LogCall(id_, "SetObjectRects", std::move(fields));
  // The clip rectangle is only logged; the windows take the position and the page is laid out
  // again.
  windows_.SetPosition(*position);
  LayOutTop();
  return S_OK;
}

HRESULT WebBrowserControl::OnFrameWindowActivate(BOOL active) {
  LogCall(id_, "OnFrameWindowActivate", LogFields().AddBool("active", active));
  return S_OK;
}

HRESULT WebBrowserControl::OnDocWindowActivate(BOOL active) {
  LogCall(id_, "OnDocWindowActivate", LogFields().AddBool("active", active));
  return S_OK;
}

// --- IOleControl -----------------------------------------------------------------------------

HRESULT WebBrowserControl::GetControlInfo(CONTROLINFO* info) {
  if (!info) return E_POINTER;
  info->cb = sizeof(*info);
  // No accelerator table and no flags are reported.
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

HRESULT WebBrowserControl::OnAmbientPropertyChange(DISPID id) {
  LogCall(id_, "OnAmbientPropertyChange", LogFields().Add("dispid", id));
  // DISPID_UNKNOWN means any ambient property may have changed, so the download control is read
  // again. If the host gives no value, the old one stays.
  if (id == DISPID_AMBIENT_DLCONTROL || id == DISPID_UNKNOWN) {
    if (const std::optional<long> value = site_.AmbientDownloadControl())
      download_control_ = *value;
  }
  return S_OK;
}

HRESULT WebBrowserControl::FreezeEvents(BOOL freeze) {
  LogCall(id_, "FreezeEvents", LogFields().AddBool("freeze", freeze));
  // Each freeze adds one and each unfreeze removes one, so nested freezes count.
  frozen_events_ += freeze ? 1 : -1;
  return S_OK;
}

// --- IViewObject2 ----------------------------------------------------------------------------

HRESULT WebBrowserControl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc,
                                LPCRECTL bounds, LPCRECTL, WINBOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                ULONG_PTR) {
  // The page is painted with its origin at the bounds' top-left corner, clipped to the bounds.
  if (!dc || !bounds) return E_INVALIDARG;
  LogCall(id_, "Draw",
          LogFields()
              .Add("aspect", aspect)
              .Add("width", bounds->right - bounds->left)
              .Add("height", bounds->bottom - bounds->top));
  const RECT clip{bounds->left, bounds->top, bounds->right, bounds->bottom};
  if (HtmlDocument* document = top_.document()) {
    document->Paint(dc, POINT{bounds->left, bounds->top}, clip);
  } else {
    ::FillRect(dc, &clip, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  }
  return S_OK;
}

HRESULT WebBrowserControl::GetExtent(DWORD, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  if (!size) return E_POINTER;
  *size = extent_;
  return S_OK;
}

// --- IPersistStorage -------------------------------------------------------------------------

HRESULT WebBrowserControl::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = kClsidWebBrowser;
  return S_OK;
}

HRESULT WebBrowserControl::InitNew(IStorage* storage) {
  LogCall(id_, "InitNew", LogFields().AddBool("storage", storage != nullptr));
  return S_OK;
}

HRESULT WebBrowserControl::Load(IStorage* storage) {
  LogCall(id_, "Load", LogFields().AddBool("storage", storage != nullptr));
  return S_OK;
}

// --- IConnectionPointContainer ---------------------------------------------------------------

HRESULT WebBrowserControl::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ConnectionPoint* point = nullptr;
  // Only these three IIDs have points; any other gives CONNECT_E_NOCONNECTION with *out null.
  if (iid == DIID_DWebBrowserEvents2) point = events_point_.Get();
  if (iid == DIID_DWebBrowserEvents) point = old_events_point_.Get();
  if (iid == IID_IPropertyNotifySink) point = property_point_.Get();
  LogCall(id_, "FindConnectionPoint",
          LogFields().Add("iid", GuidText(iid)).AddBool("found", point != nullptr));
  if (!point) return CONNECT_E_NOCONNECTION;
  *out = point;
  // The caller receives its own reference to the point.
  point->AddRef();
  return S_OK;
}

// --- IServiceProvider ------------------------------------------------------------------------

HRESULT WebBrowserControl::QueryService(REFGUID service, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  HRESULT hr = E_NOINTERFACE;
  if (service == __uuidof(ITravelLogStg)) {
    // Each request makes a new TravelLogStorage that holds a reference to this control.
    hr = MakeCom<TravelLogStorage>(ComPtr<WebBrowserControl>(this))->QueryInterface(iid, out);
  } else if (service == kSidWebBrowserApp || service == kSidTopLevelBrowser ||
             service == IID_IWebBrowser2 || service == IID_IWebBrowserApp) {
    // The browser service ids are answered by the control itself through QueryInterface.
    hr = QueryInterface(iid, out);
  } else if (service == __uuidof(IHTMLWindow2)) {
    // The window is offered only while a top document exists; otherwise the result stays
    // E_NOINTERFACE.
    if (HtmlDocument* document = top_.document()) hr = document->Window()->QueryInterface(iid, out);
  }
  LogCall(
      id_, "QueryService",
      LogFields().Add("service", GuidText(service)).Add("iid", GuidText(iid)).AddHex("result", hr));
  return hr;
}

}  // namespace standin
