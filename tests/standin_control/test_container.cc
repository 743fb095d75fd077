/*
 * Hosts a WebBrowser control in a top-level window for the tests and records what the control asks
 * of its host. Create runs Start, which registers the window class once, makes the window, creates
 * the control with this object as client site and storage, shows it in place and advises an
 * EventRecorder on the browser's event connection point. On any failure Create calls Destroy,
 * which undoes in reverse each step that was done. Site, frame, UI handler, service and command
 * callbacks append lines to journal_, the vector also handed to the EventRecorder and the
 * TestDownloadManager. WaitForEvent and WaitForDocument poll the recorded events between calls to
 * PumpFor.
 */
#include "test_container.h"

#include <mshtmdid.h>
#include <mshtml.h>

#include "base/win/com_ptr.h"
#include "base/win/scoped_variant.h"
#include "channel/standin_channel.h"
#include "guids.h"
#include "test_drop_target.h"
#include "text.h"

namespace standin::test {

using base::win::ComPtr;
using base::win::Deref;
using base::win::MakeCom;
using base::win::ScopedVariant;
using base::win::VariantText;
namespace {

constexpr wchar_t kWindowClass[] = L"Tessel Test Container";

// The class is registered on the first call only, and the static keeps that first result, so a
// failed registration makes every later Start fail too. DefWindowProcW gives the window no
// behaviour of its own.
bool RegisterWindowClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kWindowClass;
    return ::RegisterClassExW(&wc) != 0;
  }();
  return registered;
}

}  // namespace

// Looks the name up with GetIDsOfNames, then reads it as a property get with no arguments. Gives
// an empty string for a null object, an unknown name, a failed Invoke, or a value VariantText
// cannot turn into text.
std::wstring DispatchText(IDispatch* object, const wchar_t* name) {
  if (!object) return {};
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return {};
  DISPPARAMS none{};
  ScopedVariant value;
  if (FAILED(object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none,
                            value.Put(), nullptr, nullptr))) {
    return {};
  }
  return VariantText(value.Get()).value_or(L"");
}

TestContainer::TestContainer() = default;
TestContainer::~TestContainer() = default;

// Answers the ambient DLControl property with download_control as a VT_I4. The call is counted and
// journaled before out is checked, so a call with a null out still shows up but gets E_INVALIDARG.
std::span<const DispatchMember<TestContainer>> TestContainer::DispatchMembers() {
  static constexpr DispatchMember<TestContainer> kMembers[] = {
      {L"DLControl", DISPID_AMBIENT_DLCONTROL,
       [](TestContainer& c, WORD, DISPPARAMS&, VARIANT* out) -> HRESULT {
         ++c.ambient_calls;
         c.journal_.push_back("site AmbientDlControl");
         if (!out) return E_INVALIDARG;
         V_VT(out) = VT_I4;
         V_I4(out) = c.download_control;
         return S_OK;
       }},
  };
  return kMembers;
}

// Adopt takes the reference from new. Start stops at the first failing step and leaves what it
// made, so Destroy tears down whatever exists before the null return lets the container go.
ComPtr<TestContainer> TestContainer::Create(int width, int height) {
  auto container = ComPtr<TestContainer>::Adopt(new TestContainer());
  if (!container->Start(width, height)) {
    container->Destroy();
    return nullptr;
  }
  return container;
}

bool TestContainer::Start(int width, int height) {
  if (!RegisterWindowClass()) return false;
  // Both recorders exist before the control does: QueryService uses downloads_ without a null
  // check, and Advise below needs events_.
  events_ = MakeCom<EventRecorder>(journal_);
  downloads_ = MakeCom<TestDownloadManager>(journal_);
  // AdjustWindowRect grows the rectangle by the frame and caption, so the client area, not the
  // outer window, is width by height (800 by 600 by default).
  RECT frame{0, 0, width, height};
  ::AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  window_ = ::CreateWindowExW(0, kWindowClass, L"Tessel test container",
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
  if (!window_) return false;
  // OleCreate receives this object both as client site and as storage, and the IOleObject comes
  // back in object_.
  if (FAILED(::OleCreate(kClsidWebBrowser, IID_IOleObject, OLERENDER_DRAW, nullptr,
                         static_cast<IOleClientSite*>(this), static_cast<IStorage*>(this),
                         object_.PutVoid()))) {
    return false;
  }
  object_->SetHostNames(L"Tessel Test", nullptr);
  object_->SetClientSite(static_cast<IOleClientSite*>(this));
  ::OleSetContainedObject(object_.Get(), TRUE);
  RECT client{};
  ::GetClientRect(window_, &client);
  if (FAILED(object_->DoVerb(OLEIVERB_SHOW, nullptr, static_cast<IOleClientSite*>(this), -1,
                             window_, &client))) {
    return false;
  }
  if (FAILED(object_.As(browser_))) return false;
  // The sink is advised on the event connection point; cookie_ is kept for Unadvise in Destroy.
  const ComPtr<IConnectionPointContainer> points = object_.As<IConnectionPointContainer>();
  if (!points || FAILED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, point_.Put())) ||
      FAILED(point_->Advise(static_cast<IDispatch*>(events_.Get()), &cookie_))) {
    return false;
  }
  return true;
}

// Each step checks its pointer, so Destroy works after a partial Start and when called twice. The
// sink is unadvised first so no events reach it during teardown, and the client site is cleared
// before Close so the control drops its reference to this container.
void TestContainer::Destroy() {
  if (point_) {
    point_->Unadvise(cookie_);
    point_.Reset();
  }
  browser_.Reset();
  if (object_) {
    ::OleSetContainedObject(object_.Get(), FALSE);
    object_->SetClientSite(nullptr);
    object_->Close(OLECLOSE_NOSAVE);
    object_.Reset();
  }
  if (window_) {
    ::DestroyWindow(window_);
    window_ = nullptr;
  }
  PumpFor(10);
}

HWND TestContainer::EmbeddingWindow() const {
  return ::FindWindowExW(window_, nullptr, L"Shell Embedding", nullptr);
}

// Each lookup takes the first matching direct child, so any missing level makes the result null.
HWND TestContainer::ServerWindow() const {
  const HWND embedding = EmbeddingWindow();
  const HWND view =
      embedding ? ::FindWindowExW(embedding, nullptr, L"Shell DocObject View", nullptr) : nullptr;
  return view ? ::FindWindowExW(view, nullptr, L"Internet Explorer_Server", nullptr) : nullptr;
}

// Precondition: Create succeeded, since browser_ is used unchecked. The target frame is always
// VT_EMPTY; post bytes, when given, go in a VT_ARRAY|VT_UI1 SAFEARRAY (3 bytes for "a=1"), and
// headers are passed only when non-empty. The ScopedVariants own the BSTRs and the array.
HRESULT TestContainer::Navigate(const std::wstring& url, long flags, const std::string* post,
                                const std::wstring& headers) {
  ScopedVariant address;
  V_VT(address.Get()) = VT_BSTR;
  V_BSTR(address.Get()) = ::SysAllocString(url.c_str());
  VARIANT flag;
  ::VariantInit(&flag);
  V_VT(&flag) = VT_I4;
  V_I4(&flag) = flags;
  VARIANT empty;
  ::VariantInit(&empty);
  ScopedVariant data;
  if (post) {
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(post->size()));
    void* bytes = nullptr;
    ::SafeArrayAccessData(array, &bytes);
    std::copy(post->begin(), post->end(), static_cast<char*>(bytes));
    ::SafeArrayUnaccessData(array);
    V_VT(data.Get()) = VT_ARRAY | VT_UI1;
    V_ARRAY(data.Get()) = array;
  }
  ScopedVariant header_text;
  if (!headers.empty()) {
    V_VT(header_text.Get()) = VT_BSTR;
    V_BSTR(header_text.Get()) = ::SysAllocString(headers.c_str());
  }
  return browser_->Navigate2(address.Get(), &flag, &empty, data.Get(), header_text.Get());
}

// seen starts at 0, so events recorded before the call count too, and each event is tested once.
// events() is read anew each pass because pumping may add events. The match check runs before the
// deadline test, so with a timeout of 0 an already recorded match still returns true.
bool TestContainer::WaitForEvent(const std::function<bool(const RecordedEvent&)>& match,
                                 DWORD timeout_ms) {
  size_t seen = 0;
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  for (;;) {
    const auto& events = events_->events();
    for (; seen < events.size(); ++seen) {
      if (match(events[seen])) return true;
    }
    if (::GetTickCount64() >= deadline) return false;
    PumpFor(10);
  }
}

// Matches an event with id 259 whose url starts with prefix and whose frame, compared by IUnknown
// identity, is the top-level browser, so subframe events do not count. Since earlier events are
// scanned too, an earlier navigation with the same prefix satisfies it.
bool TestContainer::WaitForDocument(const std::wstring& prefix, DWORD timeout_ms) {
  const ComPtr<IUnknown> top = browser_.As<IUnknown>();
  return WaitForEvent(
      [&](const RecordedEvent& e) {
        return e.id == 259 && e.url.starts_with(prefix) && e.frame &&
               e.frame.As<IUnknown>().Get() == top.Get();
      },
      timeout_ms);
}

ComPtr<IHTMLDocument2> TestContainer::Document() const {
  ComPtr<IDispatch> document;
  // S_FALSE from get_Document counts as failure; the final As also gives null when the document
  // lacks IHTMLDocument2.
  if (!browser_ || browser_->get_Document(document.Put()) != S_OK || !document) return nullptr;
  return document.As<IHTMLDocument2>();
}

HRESULT TestContainer::GetContainer(IOleContainer** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT TestContainer::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = window_;
  return S_OK;
}

HRESULT TestContainer::CanInPlaceActivate() {
  journal_.push_back("site CanInPlaceActivate");
  return S_OK;
}

HRESULT TestContainer::OnInPlaceActivate() {
  journal_.push_back("site OnInPlaceActivate");
  return S_OK;
}

HRESULT TestContainer::OnUIActivate() {
  journal_.push_back("site OnUIActivate");
  return S_OK;
}

// The frame is this object, AddRef'd because the caller releases out-parameters. There is no
// separate document window; position and clip are both the full client area, and the frame info
// carries no accelerators.
HRESULT TestContainer::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                        LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  journal_.push_back("site GetWindowContext");
  if (frame) {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
  }
  if (document) *document = nullptr;
  if (position) ::GetClientRect(window_, position);
  if (clip) ::GetClientRect(window_, clip);
  if (info) {
    info->fMDIApp = FALSE;
    info->hwndFrame = window_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

HRESULT TestContainer::OnUIDeactivate(WINBOOL) {
  journal_.push_back("site OnUIDeactivate");
  return S_OK;
}

HRESULT TestContainer::OnInPlaceDeactivate() {
  journal_.push_back("site OnInPlaceDeactivate");
  return S_OK;
}

// Lets on_context_menu decide, passing a zero point when point is null. Without a handler S_OK is
// returned, which tells the control the host handled the menu, so the control shows none.
HRESULT TestContainer::ShowContextMenu(DWORD kind, POINT* point, IUnknown* target,
                                       IDispatch* element) {
  journal_.push_back("site ShowContextMenu " + std::to_string(kind));
  if (on_context_menu) return on_context_menu(kind, point ? *point : POINT{}, target, element);
  return S_OK;
}

HRESULT TestContainer::GetHostInfo(DOCHOSTUIINFO* info) {
  ++host_info_calls;
  journal_.push_back("site GetHostInfo");
  if (!info) return E_POINTER;
  info->cbSize = sizeof(*info);
  info->dwFlags = DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE | DOCHOSTUIFLAG_THEME;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

HRESULT TestContainer::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                              IOleInPlaceFrame*, IOleInPlaceUIWindow*) {
  journal_.push_back("site ShowUI");
  return S_OK;
}

// The wrapper is given only when wrap_drop_target is set and the control offered its own target;
// otherwise E_NOTIMPL with *out null. Detach hands the new reference to the caller.
HRESULT TestContainer::GetDropTarget(IDropTarget* control_target, IDropTarget** out) {
  journal_.push_back("site GetDropTarget");
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!wrap_drop_target || !control_target) return E_NOTIMPL;
  *out = MakeCom<TestDropTarget>(control_target, drop_calls).Detach();
  return S_OK;
}

HRESULT TestContainer::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
  if (out) *out = nullptr;
  return S_FALSE;
}

HRESULT TestContainer::FilterDataObject(IDataObject*, IDataObject** out) {
  if (out) *out = nullptr;
  return S_FALSE;
}

// Only the download manager service asked for as IDownloadManager is served, from downloads_; any
// other pair gives E_NOINTERFACE with *out null.
HRESULT TestContainer::QueryService(REFGUID service, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (service == kSidDownloadManager && iid == __uuidof(IDownloadManager)) {
    journal_.push_back("site QueryService IDownloadManager");
    return downloads_->QueryInterface(iid, out);
  }
  return E_NOINTERFACE;
}

// Commands outside the DocHostCommandHandler group are refused before anything is journaled.
HRESULT TestContainer::Exec(const GUID* group, DWORD id, DWORD, VARIANT* in, VARIANT* out) {
  if (!group || *group != kCgidDocHostCommandHandler) return OLECMDERR_E_NOTSUPPORTED;
  journal_.push_back("site Exec DocHostCommandHandler " + std::to_string(id));
  // The message's and the error's details come from the document's window.event.
  ComPtr<IHTMLEventObj> event;
  const VARIANT* value = Deref(in);
  // in is expected to carry the document as VT_UNKNOWN; if any step fails, event stays null and
  // DispatchText then returns an empty string.
  if (value && V_VT(value) == VT_UNKNOWN && V_UNKNOWN(value)) {
    ComPtr<IHTMLDocument2> document;
    ComPtr<IHTMLWindow2> window;
    if (SUCCEEDED(V_UNKNOWN(value)->QueryInterface(__uuidof(IHTMLDocument2), document.PutVoid())) &&
        SUCCEEDED(document->get_parentWindow(window.Put())) && window) {
      window->get_event(event.Put());
    }
  }
  const ComPtr<IDispatch> event_dispatch = event.As<IDispatch>();
  // out is VARIANT_TRUE only when message_result is S_OK, and message_result is also the return
  // value.
  if (id == OLECMDID_SHOWMESSAGE) {
    last_message_text = DispatchText(event_dispatch.Get(), L"messageText");
    if (out) {
      V_VT(out) = VT_BOOL;
      V_BOOL(out) = message_result == S_OK ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return message_result;
  }
  // out is VARIANT_TRUE whatever script_error_result holds; only the return value follows that
  // field.
  if (id == OLECMDID_SHOWSCRIPTERROR) {
    last_error_message = DispatchText(event_dispatch.Get(), L"errorMessage");
    if (out) {
      V_VT(out) = VT_BOOL;
      V_BOOL(out) = VARIANT_TRUE;  // keep running scripts
    }
    return script_error_result;
  }
  return OLECMDERR_E_NOTSUPPORTED;
}

}  // namespace standin::test
