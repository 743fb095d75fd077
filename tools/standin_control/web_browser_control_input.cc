// The control's behaviour towards the user and the page: mouse and keys on the server window,
// links, the context menu, new windows, a page closing itself, alerts and script errors.
#include <mshtmcid.h>
#include <mshtmhst.h>
#include <shobjidl.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "base/win/com_ptr.h"
#include "base/win/scoped_variant.h"
#include "base/win/text_conversion.h"
#include "base/win/wide.h"
#include "call_log.h"
#include "download_callback.h"
#include "download_transaction.h"
#include "frame_browser.h"
#include "html_document.h"
#include "html_element.h"
#include "html_event_object.h"
#include "text.h"
#include "tools/standin_control/page/layout.h"
#include "url_util.h"
#include "web_browser_control.h"

namespace standin {

using base::win::AsWide;
using base::win::ComPtr;
using base::win::Deref;
using base::win::MakeCom;
using base::win::ScopedVariant;
namespace {

// Returns the nearest element at or above node, node included, that is an A with an href. It
// returns null when node is null or no ancestor qualifies.
page::Node* AnchorOf(page::Node* node) {
  for (page::Node* n = node; n; n = n->parent()) {
    if (n->Is(u"A") && n->FindAttribute(u"href")) return n;
  }
  return nullptr;
}

// Returns the nearest element at or above node that has an onclick attribute. That handler is
// never run; OnMouse only scans it for window.open and alert calls.
page::Node* WithHandler(page::Node* node) {
  for (page::Node* n = node; n; n = n->parent()) {
    if (n->FindAttribute(u"onclick")) return n;
  }
  return nullptr;
}

// The argument of the first call of name in a script, between quotes: window.open('x') -> x.
std::optional<std::wstring> CallArgument(std::wstring_view script, std::wstring_view name) {
  // Returns nullopt when the name, the opening parenthesis, the argument or its closing quote is
  // missing; e.g. alert(  'hi') gives hi, and alert('hi gives nullopt.
  const size_t at = script.find(name);
  if (at == std::wstring_view::npos) return std::nullopt;
  size_t open = script.find(L'(', at + name.size());
  if (open == std::wstring_view::npos) return std::nullopt;
  ++open;
  while (open < script.size() && script[open] == L' ') ++open;
  if (open >= script.size()) return std::nullopt;
  const wchar_t quote = script[open];
  // An unquoted argument such as window.open(url) returns an empty string rather than nullopt, so
  // callers still treat it as a call.
  if (quote != L'\'' && quote != L'"') return std::wstring();
  const size_t close = script.find(quote, open + 1);
  if (close == std::wstring_view::npos) return std::nullopt;
  return std::wstring(script.substr(open + 1, close - open - 1));
}

}  // namespace

// Descends through nested frames to the innermost document. At each level the client point is
// scaled and scrolled into page coordinates; x 100 at scale 2 with a scroll of 10 becomes 60. If
// the element there hosts a frame with a loaded document, the point is made relative to that frame
// and the search repeats.
WebBrowserControl::Hit WebBrowserControl::HitTest(POINT client) const {
  Hit hit;
  HtmlDocument* document = top_.document();
  // The const_cast is there because the frame is returned in the Hit, and callers navigate it.
  Frame* frame = const_cast<Frame*>(&top_);
  POINT p = client;
  while (document) {
    const double scale = document->Scale();
    const POINT scroll = document->scroll();
    const page::Point point{static_cast<int>(p.x / scale) + scroll.x,
                            static_cast<int>(p.y / scale) + scroll.y};
    page::Node* node = document->page().ElementFromPoint(point);
    hit = Hit{document, node, frame};
    // The descent stops at this document when the point is over nothing or over an element that
    // does not host a frame.
    if (!node || node->frame_index < 0) break;
    FrameBrowser* browser = document->FrameBrowserAt(node->frame_index);
    HtmlDocument* child = browser ? browser->GetFrame().document() : nullptr;
    if (!child) break;
    const page::Rect box = document->ToViewport(node->box);
    // The frame's box is first converted to the parent's viewport, so subtracting it gives the
    // child's client coordinates; a point at x 300 over a frame whose box starts at 200 becomes
    // 100.
    p = POINT{p.x - box.left, p.y - box.top};
    document = child;
    frame = &browser->GetFrame();
  }
  return hit;
}

bool WebBrowserControl::OnServerMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                        LRESULT& result) {
  // Painting, clicks and menus can reach the container, which might release the control, so the
  // control holds a reference to itself until the message is handled.
  const ComPtr<WebBrowserControl> keep(this);
  result = 0;
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return true;
    case WM_ERASEBKGND:
      // A nonzero result tells Windows the background is already erased; Paint then draws the
      // whole window.
      result = 1;
      return true;
    case WM_MBUTTONDOWN:
      middle_pressed_ = true;
      return true;
    case WM_MBUTTONUP:
      // Like the real control, a middle click is a press and a release: a release alone (the
      // container kept the press) opens nothing.
      if (!std::exchange(middle_pressed_, false)) {
        LogNote(id_, "MiddleReleaseAlone");
        return true;
      }
      // The exchange above clears the flag on every release, so each press allows at most one
      // middle click.
      OnMouse(message, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      OnMouse(message, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return true;
    case WM_RBUTTONUP:
      // The real control shows its context menu when the right button is released.
      ContextMenuAt(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return true;
    case WM_CONTEXTMENU:
      // Only keyboard menus, which report -1,-1, are handled here. Mouse menus already came
      // through WM_RBUTTONUP, so handling both would show the menu twice. A keyboard menu opens at
      // the top-left of the server window.
      if (GET_X_LPARAM(lparam) == -1 && GET_Y_LPARAM(lparam) == -1) ContextMenuAt(POINT{0, 0});
      return true;
    case WM_SETCURSOR: {
      POINT cursor{};
      ::GetCursorPos(&cursor);
      ::ScreenToClient(window, &cursor);
      // WM_SETCURSOR carries no coordinates, so the cursor position is read directly and converted
      // to client coordinates for HitTest.
      const Hit hit = HitTest(cursor);
      ::SetCursor(::LoadCursorW(nullptr, AnchorOf(hit.element) ? IDC_HAND : IDC_ARROW));
      // Returning TRUE stops further processing, so the class cursor does not replace the one just
      // set.
      result = TRUE;
      return true;
    }
    case WM_MOUSEWHEEL:
      if (HtmlDocument* document = top_.document()) {
        // Only whole notches count: a delta of 120 scrolls up three lines, while 60 is truncated
        // to 0 and moves nothing. Positive deltas move the page up.
        const int notches = GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA;
        document->ScrollTo(document->scroll().x,
                           document->scroll().y - notches * 3 * page::kLineHeight);
        Repaint();
      }
      return true;
    case WM_KEYDOWN:
      // Which keys reach the page, for tests of the container's key routing.
      LogNote(id_, "ServerKey", LogFields().Add("key", static_cast<unsigned>(wparam)));
      if (HtmlDocument* document = top_.document()) {
        // A page step is the viewport height less one line, but never less than one line; with
        // 20-pixel lines and a 400-pixel viewport it is 380.
        const int page_step =
            std::max(document->viewport_height() - page::kLineHeight, page::kLineHeight);
        int dy = 0;
        if (wparam == VK_DOWN) dy = page::kLineHeight;
        if (wparam == VK_UP) dy = -page::kLineHeight;
        if (wparam == VK_NEXT) dy = page_step;
        if (wparam == VK_PRIOR) dy = -page_step;
        // Any other key is logged but does not scroll.
        if (dy != 0) {
          document->ScrollTo(document->scroll().x, document->scroll().y + dy);
          Repaint();
        }
      }
      return true;
    case WM_SETFOCUS:
      LogNote(id_, "ServerFocus");
      return true;
    // The container's context menu, which this window owns while it is tracked.
    case WM_ENTERIDLE:
      // These menu messages return false, so the default window procedure still runs while
      // shown_menu_ watches the container's menu.
      if (wparam == MSGF_MENU) shown_menu_.OnIdle(reinterpret_cast<HWND>(lparam));
      return false;
    case WM_MENUSELECT:
      shown_menu_.OnSelect(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HMENU>(lparam));
      return false;
    case WM_EXITMENULOOP:
      shown_menu_.OnClosed();
      return false;
    case WM_DESTROY:
      // Only the window the drop target is registered on gives up the registration; if an older
      // server window is destroyed, the current registration stays.
      if (window == drop_registration_.Get()) {
        drop_registration_.Reset();
        registered_drop_target_.Reset();
      }
      return false;
    default:
      return false;
  }
}

void WebBrowserControl::OnMouse(UINT message, POINT client) {
  const Hit hit = HitTest(client);
  // Mouse moves only update the status text, and a left press only activates and focuses the
  // control. Clicks are the left release and the middle release, and the middle release arrives
  // only after a press.
  if (message == WM_MOUSEMOVE) {
    // The link under the mouse is the control's status text; leaving it clears the text.
    page::Node* anchor = AnchorOf(hit.element);
    std::wstring url;
    if (anchor && hit.document) {
      url = CombineUrl(hit.document->url(), std::wstring(AsWide(*anchor->FindAttribute(u"href"))));
    }
    // The event fires only when the link changes, so moving within one link or over plain text
    // fires it once.
    if (url != hover_url_) {
      hover_url_ = url;
      events_.StatusTextChange(url);
    }
    return;
  }
  if (message == WM_LBUTTONDOWN) {
    // A press only activates and focuses the control; the click itself happens on the release.
    if (!ui_active_) static_cast<void>(ActivateUI());
    if (windows_.server()) ::SetFocus(windows_.server());
    return;
  }
  // A release outside any element does nothing.
  if (!hit.document || !hit.frame || !hit.element) return;
  // The document is held because the click can navigate the frame and release its document.
  const ComPtr<HtmlDocument> document(hit.document);
  LogNote(id_, "Click",
          LogFields()
              .Add("x", client.x)
              .Add("y", client.y)
              .Add("element", AsWide(hit.element->tag()))
              .Add("button", message == WM_MBUTTONUP ? "middle" : "left"));
  // An onclick handler takes precedence over the link it sits in. A handler that calls neither
  // window.open nor alert falls through to the link.
  if (page::Node* handler = WithHandler(hit.element)) {
    const std::wstring script(AsWide(*handler->FindAttribute(u"onclick")));
    // window.open is checked before alert, so a handler that calls both only opens the window.
    if (const std::optional<std::wstring> url = CallArgument(script, L"window.open")) {
      NewWindowRequest request;
      request.url = CombineUrl(document->url(), *url);
      request.flags = NWMF_USERINITED | NWMF_FIRST;
      request.context = document->url();
      request.referrer = document->url();
      OpenNewWindow(request);
      return;
    }
    if (const std::optional<std::wstring> text = CallArgument(script, L"alert")) {
      ShowScriptMessage(*document, *text);
      return;
    }
  }
  if (page::Node* anchor = AnchorOf(hit.element)) {
    // A middle click always asks for a new window.
    FollowLink(*hit.frame, *document, *anchor, message == WM_MBUTTONUP);
  }
}

void WebBrowserControl::FollowLink(Frame& frame, HtmlDocument& document, page::Node& anchor,
                                   bool new_window) {
  const std::wstring href(AsWide(*anchor.FindAttribute(u"href")));
  // Script URLs are never navigated. Only window.open with a quoted argument and window.close are
  // acted on; anything else is only logged.
  if (IsScriptUrl(href)) {
    if (const std::optional<std::wstring> url = CallArgument(href, L"window.open")) {
      NewWindowRequest request;
      request.url = CombineUrl(document.url(), *url);
      request.flags = NWMF_USERINITED | NWMF_FIRST;
      request.context = document.url();
      request.referrer = document.url();
      OpenNewWindow(request);
    } else if (href.find(L"window.close") != std::wstring::npos) {
      CloseFromScript();
    } else {
      LogNote(id_, "ScriptUrlNotRun", LogFields().Add("url", href));
    }
    return;
  }
  const std::wstring url = CombineUrl(document.url(), href);
  const std::u16string* target_attribute = anchor.FindAttribute(u"target");
  const std::wstring target = target_attribute ? std::wstring(AsWide(*target_attribute)) : L"";
  LogNote(id_, "FollowLink", LogFields().Add("url", url).Add("target", target));
  Frame* destination = &frame;
  // A request that is already for a new window ignores target, and an empty target or _self keeps
  // the clicked frame.
  if (!new_window && !target.empty() && !EqualsNoCase(target, L"_self")) {
    if (EqualsNoCase(target, L"_blank")) {
      new_window = true;
    } else if (EqualsNoCase(target, L"_top")) {
      destination = &top_;
    } else if (EqualsNoCase(target, L"_parent")) {
      // At the top level there is no parent, so _parent acts like _self.
      destination = frame.parent() ? frame.parent() : &frame;
    } else {
      destination = top_.FindByName(target);
      new_window = destination == nullptr;  // a name no frame has opens a window of that name
    }
  }
  if (new_window) {
    NewWindowRequest request;
    request.url = url;
    request.flags = NWMF_USERINITED | NWMF_FIRST;
    request.context = document.url();
    request.referrer = document.url();
    OpenNewWindow(request);
    return;
  }
  // A link to another place of the same page moves within it.
  HtmlDocument* shown = destination->document();
  // The link stays on the page when both URLs match once their fragments are dropped and the new
  // URL carries a fragment; page.html#b from page.html#a stays on the page.
  if (shown && url.find(L'#') != std::wstring::npos &&
      WithoutFragment(url) == WithoutFragment(shown->url())) {
    // Moving within the page still fires BeforeNavigate2, so the container can cancel the move.
    const bool cancel = events_.BeforeNavigate2(destination->identity(), destination->path(), url,
                                                0, L"", std::nullopt, L"");
    // The frame's document is checked again because the event handler ran container code.
    if (cancel || !destination->document()) return;
    const std::wstring fragment = url.substr(url.find(L'#') + 1);
    // The page scrolls to the first element whose name or id equals the fragment. If nothing
    // matches, the scroll position stays, but the URL and history are still updated.
    for (page::Node* e : shown->page().elements()) {
      const std::u16string* name = e->FindAttribute(u"name");
      const std::u16string* id = e->FindAttribute(u"id");
      if ((name && AsWide(*name) == fragment) || (id && AsWide(*id) == fragment)) {
        shown->ScrollIntoView(e->box, true);
        break;
      }
    }
    shown->SetUrl(url);
    if (destination->is_top()) {
      // A move at the top level adds a full travel entry, while a frame's move is recorded under
      // that frame's path.
      travel_log_.Add(TravelEntry{url, shown->title(), {}});
    } else {
      travel_log_.AddFrameEntry(destination->path(), url);
    }
    UpdateNavigationCommands();
    events_.NavigateComplete2(destination->identity(), destination->path(), url);
    return;
  }
  NavigationRequest request;
  request.url = url;
  request.referrer = document.url();
  // Any other link is an ordinary navigation of the destination frame, with the page as referrer;
  // its result is discarded.
  static_cast<void>(destination->Navigate(std::move(request)));
}

void WebBrowserControl::OpenNewWindow(const NewWindowRequest& request) {
  const ComPtr<WebBrowserControl> keep(this);
  LogNote(id_, "NewWindowRequest",
          LogFields().Add("url", request.url).AddHex("flags", request.flags));
  ComPtr<IDispatch> browser;
  bool cancel = false;
  // Each firing passes in the browser from the previous one, so the container's answer to the
  // first event reaches the second. The last answer's browser and cancel are the ones used.
  const auto fire = [&](int which) {
    const BrowserEvents::NewWindowAnswer answer =
        which == 3 ? events_.NewWindow3(browser, request.flags, request.context, request.url)
                   : events_.NewWindow2(browser);
    cancel = answer.cancel;
    browser = answer.browser;
  };
  // options_ chooses which of NewWindow2 and NewWindow3 fire and in which order. A cancel from the
  // first event stops the second from firing.
  switch (options_.new_window_events) {
    case NewWindowEvents::kThreeThenTwo:
      fire(3);
      if (!cancel) fire(2);
      break;
    case NewWindowEvents::kTwoThenThree:
      fire(2);
      if (!cancel) fire(3);
      break;
    case NewWindowEvents::kThreeOnly:
      fire(3);
      break;
    case NewWindowEvents::kTwoOnly:
      fire(2);
      break;
  }
  if (cancel) return;
  const ComPtr<IWebBrowser2> target = browser.As<IWebBrowser2>();
  // Nothing opens unless the container supplied a browser that supports IWebBrowser2.
  if (!target) {
    // The real control would open an Internet Explorer window of its own here.
    LogNote(id_, "NewWindowNotShown", LogFields().Add("url", request.url));
    return;
  }
  base::win::ScopedVariant url;
  V_VT(url.Get()) = VT_BSTR;
  V_BSTR(url.Get()) = ::SysAllocString(request.url.c_str());
  // The optional Navigate2 arguments are passed as VT_EMPTY.
  VARIANT empty;
  ::VariantInit(&empty);
  const HRESULT hr = target->Navigate2(url.Get(), &empty, &empty, &empty, &empty);
  LogNote(id_, "NewWindowNavigated", LogFields().Add("url", request.url).AddHex("result", hr));
}

void WebBrowserControl::ContextMenuAt(POINT client) {
  const ComPtr<WebBrowserControl> keep(this);
  const Hit hit = HitTest(client);
  if (!hit.document) return;
  // When no element was hit the body is used, and the body can itself be null.
  page::Node* element = hit.element ? hit.element : hit.document->page().body();
  DWORD kind = CONTEXT_MENU_DEFAULT;
  // The menu kind follows a precedence order: an image gets the image menu even inside a link,
  // then a link, then an input, and anything else gets the default menu.
  if (element && element->Is(u"IMG")) {
    kind = CONTEXT_MENU_IMAGE;
  } else if (AnchorOf(element)) {
    kind = CONTEXT_MENU_ANCHOR;
  } else if (element && element->Is(u"INPUT")) {
    kind = CONTEXT_MENU_CONTROL;
  }
  // ExecMshtml acts on the saved document and element when the container runs a menu command
  // later.
  menu_document_ = ComPtr<HtmlDocument>(hit.document);
  menu_element_ = element;
  POINT screen = client;
  if (windows_.server()) ::ClientToScreen(windows_.server(), &screen);
  // The document is passed as the command target, so menu commands come back through the
  // document's Exec to ExecCommand.
  const ComPtr<IUnknown> target(static_cast<IOleCommandTarget*>(hit.document));
  const ComPtr<HtmlElement> wrapper = hit.document->ElementFor(element);
  const ComPtr<IDispatch> dispatch = wrapper.As<IDispatch>();
  const HRESULT hr = site_.ShowContextMenu(kind, screen, target.Get(), dispatch.Get());
  // Only S_OK means the container showed its own menu.
  if (hr != S_OK) {
    // The container left the menu to the control, which would show its own.
    LogNote(id_, "OwnContextMenu", LogFields().Add("kind", kind));
  }
}

void WebBrowserControl::CloseFromScript() {
  const ComPtr<WebBrowserControl> keep(this);
  // If WindowClosing answers true, the close is cancelled and everything stays as it was.
  if (events_.WindowClosing(false)) return;
  LogNote(id_, "ClosedByScript");
  // The drop registration is removed before the windows it refers to are destroyed.
  if (drop_registration_) {
    drop_registration_.Reset();
    registered_drop_target_.Reset();
  }
  // The control's windows go; the container sees "Shell Embedding" destroyed.
  windows_.DestroyEmbedding();
  // The in-place and UI states are reset because the windows they depend on are gone.
  in_place_active_ = false;
  ui_active_ = false;
}

void WebBrowserControl::ShowScriptMessage(HtmlDocument& document, const std::wstring& text) {
  const ComPtr<WebBrowserControl> keep(this);
  const ComPtr<HtmlDocument> held(&document);
  const std::wstring caption = L"Message from webpage";
  // The message's properties are set as the document's current event, so the container's handler
  // can read them during the Exec call; SetEvent(nullptr) at the end clears them.
  const auto event = MakeCom<HtmlEventObject>(
      L"message", std::vector<HtmlEventObject::Property>{
                      {L"messageText", text},
                      {L"messageCaption", caption},
                      {L"messageStyle", {}, MB_OK | MB_ICONEXCLAMATION, true},
                      {L"messageHelpFile", {}},
                      {L"messageHelpContext", {}, 0, true},
                  });
  document.SetEvent(event.Get());
  LogNote(id_, "ScriptMessage", LogFields().Add("text", text));
  ScopedVariant in;
  V_VT(in.Get()) = VT_UNKNOWN;
  V_UNKNOWN(in.Get()) = static_cast<IHTMLDocument2*>(&document);
  // The variant owns this reference and releases it when in goes out of scope.
  document.AddRef();
  ScopedVariant out;
  HRESULT hr = site_.ExecCommandHandler(OLECMDID_SHOWMESSAGE, in.Get(), out.Get());
  // If the command handler does not answer S_OK, the site's ShowMessage is tried next. The control
  // records its own message box only when both decline.
  if (hr != S_OK) {
    LRESULT answer = 0;
    hr = site_.ShowMessage(windows_.server(), text, caption, MB_OK | MB_ICONEXCLAMATION, answer);
  }
  if (hr != S_OK) {
    // The control shows its own message box here; the stand-in only records it.
    LogNote(id_, "MessageBoxShown", LogFields().Add("text", text));
  }
  document.SetEvent(nullptr);
}

void WebBrowserControl::ReportScriptError(HtmlDocument& document, const std::wstring& message,
                                          long line) {
  const ComPtr<WebBrowserControl> keep(this);
  const ComPtr<HtmlDocument> held(&document);
  // This follows the same event pattern as ShowScriptMessage, with errorCharacter always 1 and
  // errorCode always 0.
  const auto event = MakeCom<HtmlEventObject>(L"error", std::vector<HtmlEventObject::Property>{
                                                            {L"errorMessage", message},
                                                            {L"errorLine", {}, line, true},
                                                            {L"errorCharacter", {}, 1, true},
                                                            {L"errorCode", {}, 0, true},
                                                            {L"errorUrl", document.url()},
                                                        });
  document.SetEvent(event.Get());
  LogNote(id_, "ScriptError", LogFields().Add("message", message).Add("line", line));
  ScopedVariant in;
  V_VT(in.Get()) = VT_UNKNOWN;
  V_UNKNOWN(in.Get()) = static_cast<IHTMLDocument2*>(&document);
  document.AddRef();
  ScopedVariant out;
  const HRESULT hr = site_.ExecCommandHandler(OLECMDID_SHOWSCRIPTERROR, in.Get(), out.Get());
  const VARIANT* answer = Deref(out.Get());
  // On S_OK the container decides: a VT_BOOL true in out means scripts keep running, and any other
  // value means they stop.
  if (hr == S_OK) {
    const bool keep_running = answer && V_VT(answer) == VT_BOOL && V_BOOL(answer) != VARIANT_FALSE;
    LogNote(id_, "ScriptErrorHandled", LogFields().AddBool("continue", keep_running));
  } else if (!options_.silent) {
    LogNote(id_, "ScriptErrorDialogShown", LogFields().Add("message", message));
  }
  document.SetEvent(nullptr);
}

void WebBrowserControl::HandDownload(const DownloadRequest& request) {
  const ComPtr<WebBrowserControl> keep(this);
  // Without a download manager from the container, the control keeps the download and would show
  // its own dialog.
  const ComPtr<IDownloadManager> manager = site_.QueryDownloadManager();
  if (!manager) {
    LogNote(id_, "OwnDownloadDialog", LogFields().Add("url", request.url));
    return;
  }
  // The transfer is under way when the control decides: the manager meets it through a moniker
  // whose binding knows the request (method and Referer as sent).
  const std::wstring method = !request.method.empty() ? request.method
                              : request.post_data     ? L"POST"
                                                      : L"GET";
  // The method is chosen in order: an explicit method wins, then POST when there is post data,
  // else GET; an empty method with post data gives POST.
  const ComPtr<DownloadBinding> binding = MakeCom<DownloadBinding>(
      id_, base::win::ToUtf8Lossy(method), base::win::ToUtf8Lossy(request.referrer));
  ComPtr<IMoniker> moniker(MakeCom<DownloadMoniker>(id_, request.url, binding));
  ComPtr<IBindCtx> context;
  if (FAILED(::CreateBindCtx(0, context.Put()))) {
    LogNote(id_, "OwnDownloadDialog", LogFields().Add("url", request.url));
    return;
  }
  // The bind context carries the control's own callback, as the real control's does.
  const ComPtr<DownloadCallback> own = MakeCom<DownloadCallback>(id_);
  // The control's own callback is registered so the manager finds one already on the bind context;
  // a failure here is ignored.
  static_cast<void>(::RegisterBindStatusCallback(
      context.Get(), static_cast<IBindStatusCallback*>(own.Get()), nullptr, 0));
  BINDINFO info{};
  info.cbSize = sizeof(info);
  info.dwBindVerb = request.post_data ? BINDVERB_POST : BINDVERB_GET;
  if (request.post_data) {
    const std::string& data = *request.post_data;
    // At least one byte is allocated so an empty body still gets a handle, while cbstgmedData
    // stays 0. If allocation fails, the verb is still POST but no data is sent with it.
    HGLOBAL memory = ::GlobalAlloc(GMEM_FIXED, data.empty() ? 1 : data.size());
    if (memory) {
      std::copy(data.begin(), data.end(), static_cast<char*>(memory));
      info.stgmedData.tymed = TYMED_HGLOBAL;
      info.stgmedData.hGlobal = memory;
      info.cbstgmedData = static_cast<DWORD>(data.size());
    }
  }
  const DWORD bind_flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA;
  // Empty headers are passed as null rather than as an empty string.
  const HRESULT hr = manager->Download(
      moniker.Get(), context.Get(), info.dwBindVerb, static_cast<LONG>(bind_flags), &info,
      request.headers.empty() ? nullptr : request.headers.c_str(), nullptr, CP_ACP);
  LogSite(id_, "Download",
          LogFields()
              .Add("url", request.url)
              .Add("verb", request.post_data ? "POST" : "GET")
              .Add("method", method)
              .AddHex("result", hr));
  ::ReleaseBindInfo(&info);
  // Whether the manager left the bind context with the control's own callback again.
  bool callback_restored = false;
  {
    const ComPtr<DownloadCallback> probe = MakeCom<DownloadCallback>(id_);
    ComPtr<IBindStatusCallback> previous;
    // Registering the probe returns the callback currently on the context, and comparing it with
    // own shows whether the manager restored it. The probe is revoked again right after.
    if (SUCCEEDED(::RegisterBindStatusCallback(
            context.Get(), static_cast<IBindStatusCallback*>(probe.Get()), previous.Put(), 0)) &&
        previous) {
      callback_restored =
          base::win::SameObject(previous.Get(), static_cast<IBindStatusCallback*>(own.Get()));
    }
    static_cast<void>(
        ::RevokeBindStatusCallback(context.Get(), static_cast<IBindStatusCallback*>(probe.Get())));
  }
  // The control's own moniker is released before the binding is inspected, so the references
  // counted are ones the control no longer holds.
  moniker.Reset();
  LogNote(id_, "DownloadBinding",
          LogFields()
              .AddBool("aborted", binding->aborted())
              .Add("held_elsewhere", static_cast<long>(binding->OtherReferences()))
              .AddBool("callback_restored", callback_restored));
  if (hr != S_OK && binding->aborted()) {
    LogNote(id_, "DownloadLost", LogFields().Add("url", request.url));
  }
  // Any result other than S_OK counts as the control keeping the download itself.
  LogNote(id_, hr == S_OK ? "DownloadHandedOff" : "OwnDownloadDialog",
          LogFields().Add("url", request.url));
}

HRESULT WebBrowserControl::TranslateAccelerator(LPMSG message) {
  if (!message) return E_INVALIDARG;
  // Only key-down messages are considered. Key-ups and characters return S_FALSE, so the container
  // processes them.
  if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return S_FALSE;
  // GetKeyState is negative while a key is down. Alt also counts when the message is
  // WM_SYSKEYDOWN, which Windows sends for keys pressed with Alt.
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  const bool shift = ::GetKeyState(VK_SHIFT) < 0;
  const bool alt = message->message == WM_SYSKEYDOWN || ::GetKeyState(VK_MENU) < 0;
  LogCall(id_, "TranslateAccelerator",
          LogFields()
              .Add("key", message->wParam)
              .AddBool("ctrl", ctrl)
              .AddBool("shift", shift)
              .AddBool("alt", alt));
  const ComPtr<WebBrowserControl> keep(this);
  // The container's handler sees every key first.
  MSG copy = *message;
  // The container gets a copy, so any change it makes to the message does not reach the caller's
  // message.
  if (site_.TranslateAccelerator(copy, 0) == S_OK) return S_OK;
  for (const AcceleratorKey& key : options_.accelerators) {
    // The modifiers must match exactly, so Ctrl+Shift+F5 does not match an entry for plain F5.
    if (key.key == message->wParam && key.ctrl == ctrl && key.shift == shift && key.alt == alt) {
      return RunAccelerator(key);
    }
  }
  return S_FALSE;
}

HRESULT WebBrowserControl::RunAccelerator(const AcceleratorKey& key) {
  LogNote(id_, "AcceleratorHandled",
          LogFields().Add("key", key.key).AddBool("ctrl", key.ctrl).AddBool("alt", key.alt));
  // For entries marked as a command, a WM_COMMAND is sent to the server window before the key's
  // own action runs.
  if (key.command && windows_.server()) {
    ::SendMessageW(windows_.server(), WM_COMMAND, 67818, 0);
  }
  if (key.key == VK_F5) {
    static_cast<void>(top_.Refresh(false));
  } else if (key.key == VK_BACK || (key.alt && key.key == VK_LEFT)) {
    static_cast<void>(TravelTo(travel_log_.current() - 1));
  } else if (key.alt && key.key == VK_RIGHT) {
    static_cast<void>(TravelTo(travel_log_.current() + 1));
  } else if (key.ctrl && key.key == 'N') {
    NewWindowRequest request;
    request.url = top_.LocationUrl();
    // Ctrl+N opens the current top-level URL in a new window, with no referrer.
    request.flags = NWMF_USERINITED | NWMF_USERREQUESTED;
    request.context = request.url;
    OpenNewWindow(request);
  }
  // A matched accelerator always reports handled, even when its key has no action here.
  return S_OK;
}

}  // namespace standin
