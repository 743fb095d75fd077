/*
 * Runs each navigation of one frame as a chain of steps driven by the control's message loop.
 * Navigate fires BeforeNavigate2, stores a Pending with a fresh id and posts a start message.
 * OnStartLoad fires DownloadBegin and starts a fetch, or posts a page already in hand.
 * OnLoadFinished routes the result to the download, error or Commit path. Commit installs the
 * document, updates the travel log and fires NavigateComplete2. Child frames and images then count
 * down page_load_ until CheckComplete fires DocumentComplete and tells the parent. Event handlers
 * can re-enter, so after each event the code keeps the control alive and checks again that its
 * navigation is still current.
 */
#include "frame.h"

#include <mshtmdid.h>
#include <mshtml.h>

#include "call_log.h"
#include "control_messages.h"
#include "frame_browser.h"
#include "html_document.h"
#include "text.h"
#include "url_util.h"
#include "web_browser_control.h"

namespace standin {
namespace {

// The control shows its own page for a failed response when the server's body is shorter than
// this (the "friendly HTTP error" thresholds of Internet Explorer).
size_t FriendlyErrorThreshold(DWORD status) noexcept {
  // With a 300-byte body, a 403 (threshold 256) shows the server's page, while a 404 (threshold
  // 512) shows the control's own page.
  switch (status) {
    case 403:
    case 405:
    case 410:
      return 256;
    default:
      return 512;
  }
}

// A network error always wins over the status. Listed statuses get their own name, so 404 gives
// "http_404.htm" and 418 gives "http_gen.htm".
std::wstring ErrorPageName(long status, bool network_error) {
  if (network_error) return L"dnserrordiagoff.htm";
  switch (status) {
    case 400:
    case 403:
    case 404:
    case 405:
    case 406:
    case 410:
    case 500:
    case 501:
      return L"http_" + std::to_wstring(status) + L".htm";
    default:
      return L"http_gen.htm";
  }
}

// A network error ignores status; 404 gets its own heading, and any other status shows its number
// in the title.
std::string ErrorPageHtml(long status, bool network_error, const std::wstring& failed_url) {
  std::wstring title;
  std::wstring heading;
  if (network_error) {
    title = L"Internet Explorer cannot display the webpage";
    heading = title;
  } else if (status == 404) {
    title = L"HTTP 404 Not Found";
    heading = L"The webpage cannot be found";
  } else {
    title = L"HTTP " + std::to_wstring(status);
    heading = L"The website cannot display the page";
  }
  std::wstring escaped;
  // Only '<' and '&' are replaced, so the address cannot start a tag or an entity in the page
  // text.
  for (wchar_t c : failed_url) {
    escaped += c == L'<' ? L"&lt;" : c == L'&' ? L"&amp;" : std::wstring(1, c);
  }
  return ToUtf8(L"<html><head><title>" + title + L"</title></head><body><h1>" + heading +
                L"</h1><p>" + escaped + L"</p></body></html>");
}

// Pages the control makes itself: about: pages and its res:// pages.
std::optional<std::string> BuiltInPage(const std::wstring& url) {
  // about:blank, in any letter case, is an empty page; any other about: page shows its text after
  // "about:", so "about:hello" gives a body of "hello".
  if (HasScheme(url, L"about")) {
    if (EqualsNoCase(url, L"about:blank")) return std::string();
    return ToUtf8(L"<html><body>" + url.substr(6) + L"</body></html>");
  }
  if (HasScheme(url, L"res")) {
    const size_t hash = url.find(L'#');
    const std::wstring failed = hash == std::wstring::npos ? std::wstring() : url.substr(hash + 1);
    if (url.find(L"http_404.htm") != std::wstring::npos) return ErrorPageHtml(404, false, failed);
    if (url.find(L"dnserror") != std::wstring::npos) return ErrorPageHtml(0, true, failed);
    return ToUtf8(L"<html><head><title>Internet Explorer</title></head><body>" + failed +
                  L"</body></html>");
  }
  return std::nullopt;
}

}  // namespace

Frame::Frame(WebBrowserControl* control, Frame* parent, std::wstring name, std::wstring path,
             IDispatch* identity)
    : control_(control),
      parent_(parent),
      name_(std::move(name)),
      path_(std::move(path)),
      identity_(identity) {
  // Registering gives the frame its id; a frame built without a control keeps id 0.
  if (control_) id_ = control_->RegisterFrame(*this);
}

Frame::~Frame() { Detach(); }

std::wstring Frame::LocationUrl() const { return document_ ? document_->url() : std::wstring(); }

std::wstring Frame::LocationName() const {
  if (!document_) return {};
  std::wstring title = document_->title();
  return title.empty() ? document_->url() : title;
}

bool Frame::IsCurrent(uint32_t navigation_id) const noexcept {
  // Detach clears control_, so a detached frame never counts any navigation as current; the id
  // comparison drops messages and results for a navigation that was replaced.
  return control_ && pending_ && pending_->id == navigation_id;
}

bool Frame::IsCurrentPageLoad(uint32_t navigation_id) const noexcept {
  return control_ && page_load_ && page_load_->navigation_id == navigation_id;
}

HRESULT Frame::Navigate(NavigationRequest request) {
  if (!control_) return E_FAIL;
  // An event sink may drop the last reference to the control; this holds it until the method
  // returns.
  const ComPtr<WebBrowserControl> keep(control_);
  request.url = QualifyUrl(request.url);
  if (request.kind != NavigationKind::kRefresh) {
    const bool cancel =
        control_->events().BeforeNavigate2(identity_, path_, request.url, request.flags,
                                           request.target, request.post_data, request.headers);
    // The handler may also have detached the frame, which leaves control_ null.
    if (!control_ || cancel) return S_OK;
  }
  if (IsScriptUrl(request.url)) {
    LogNote(control_->id(), "ScriptUrlNotRun", LogFields().Add("url", request.url));
    return S_OK;
  }
  // The replaced navigation is kept until the new one is posted, so its DownloadComplete fires
  // only if its DownloadBegin did.
  std::unique_ptr<Pending> replaced = std::move(pending_);
  pending_ = std::make_unique<Pending>();
  pending_->request = std::move(request);
  // Ids only increase within a frame; the message carries both the frame id and the navigation id
  // so the loop can find this frame and check that the navigation is still current.
  pending_->id = next_navigation_id_++;
  ::PostMessageW(control_->windows().notify(), kStartLoadMessage, id_, pending_->id);
  // A navigation under way gives way to the new one; its download ends.
  if (replaced && replaced->started) control_->events().DownloadComplete();
  return S_OK;
}

void Frame::PostResult(std::unique_ptr<LoadResult> result) {
  // Even pages in hand go through the message loop, so OnLoadFinished never runs inside
  // OnStartLoad.
  if (control_) PostLoadResult(std::move(result), control_->windows().notify());
}

void Frame::OnStartLoad(uint32_t navigation_id) {
  if (!IsCurrent(navigation_id)) return;
  const ComPtr<WebBrowserControl> keep(control_);
  // started is set before DownloadBegin, so if the handler replaces or ends this navigation, the
  // matching DownloadComplete still fires.
  pending_->started = true;
  control_->events().DownloadBegin();
  if (!IsCurrent(navigation_id)) return;
  const NavigationRequest& request = pending_->request;
  if (is_top()) {
    control_->events().StatusTextChange(L"Waiting for " + request.url + L"...");
    if (!IsCurrent(navigation_id)) return;
  }
  LoadRequest load;
  load.url = request.url;
  load.post_data = request.post_data;
  load.headers = request.headers;
  load.referrer = request.referrer;
  load.no_cache = request.no_cache;
  load.frame_id = id_;
  load.navigation_id = navigation_id;
  // Content from Recharset, or a built-in about:/res: page, skips the network and is posted as a
  // 200 response.
  std::optional<std::string> in_hand = request.content;
  if (!in_hand) in_hand = BuiltInPage(request.url);
  if (in_hand) {
    auto result = std::make_unique<LoadResult>();
    result->request = std::move(load);
    result->status = 200;
    result->final_url = request.url;
    result->body = std::move(*in_hand);
    PostResult(std::move(result));
    return;
  }
  // A fetch that cannot start is still reported through OnLoadFinished, with a failed bind result.
  if (!StartLoad(load, control_->windows().notify())) {
    auto result = std::make_unique<LoadResult>();
    result->request = std::move(load);
    result->bind_result = E_OUTOFMEMORY;
    PostResult(std::move(result));
  }
}

void Frame::OnLoadFinished(std::unique_ptr<LoadResult> result) {
  if (!control_) return;
  const ComPtr<WebBrowserControl> keep(control_);
  const uint32_t navigation_id = result->request.navigation_id;
  // Image results only count down the current page load; late or extra results are ignored, and
  // the counter never goes below zero.
  if (result->request.subresource) {
    if (IsCurrentPageLoad(navigation_id) && page_load_->waiting_images > 0) {
      --page_load_->waiting_images;
      CheckComplete();
    }
    return;
  }
  if (!IsCurrent(navigation_id)) return;
  // An empty final_url falls back to the address that was requested.
  const std::wstring url = result->final_url.empty() ? pending_->request.url : result->final_url;
  if (result->is_download) {
    HandleDownload(*result);
    return;
  }
  // For a 404 with a 100-byte body, NavigateError gets 404 and, unless cancelled, the error page
  // is shown because 100 < 512; with 2000 bytes the server's page is committed. A network error
  // reports its HRESULT as the status.
  const bool network_error = !result->HasResponse() && FAILED(result->bind_result);
  if (network_error || result->status >= 400) {
    const long status =
        network_error ? static_cast<long>(result->bind_result) : static_cast<long>(result->status);
    const bool cancel =
        control_->events().NavigateError(identity_, path_, url, pending_->request.target, status);
    if (!IsCurrent(navigation_id)) return;
    // Cancelling ends the navigation and leaves the current document in place.
    if (cancel) {
      EndPending();
      return;
    }
    if (network_error || result->body.size() < FriendlyErrorThreshold(result->status)) {
      ShowErrorPage(url, status, network_error);
      return;
    }
  }
  // A charset given with the request, from Recharset, overrides the one in the response.
  const std::wstring charset =
      pending_->request.charset.empty() ? result->Charset() : pending_->request.charset;
  Commit(url, std::move(result->body), charset, result->status);
}

void Frame::ShowErrorPage(const std::wstring& failed_url, long status, bool network_error) {
  const std::wstring url =
      L"res://ieframe.dll/" + ErrorPageName(status, network_error) + L"#" + failed_url;
  LogNote(control_->id(), "ErrorPage", LogFields().Add("url", url).Add("status", status));
  Commit(url, ErrorPageHtml(status, network_error, failed_url), L"utf-8", 200);
}

void Frame::HandleDownload(const LoadResult& result) {
  const uint32_t navigation_id = pending_->id;
  // FileDownload may start another navigation, so the id taken above is checked again. Unless the
  // event is cancelled, the control gets the download along with the request's post data, headers
  // and referrer.
  const bool cancel = control_->events().FileDownload(false);
  if (!IsCurrent(navigation_id)) return;
  if (!cancel) {
    DownloadRequest download;
    download.url = result.final_url.empty() ? pending_->request.url : result.final_url;
    download.post_data = pending_->request.post_data;
    download.headers = pending_->request.headers;
    download.referrer = pending_->request.referrer;
    control_->HandDownload(download);
  }
  if (IsCurrent(navigation_id)) EndPending();
}

void Frame::EndPending() {
  // DownloadComplete fires only to pair a DownloadBegin that already fired.
  const bool started = pending_ && pending_->started;
  pending_.reset();
  if (started && control_) control_->events().DownloadComplete();
}

void Frame::Commit(std::wstring url, std::string body, std::wstring charset, DWORD) {
  // These are read before pending_ is reset further down.
  const uint32_t navigation_id = pending_->id;
  const NavigationKind kind = pending_->request.kind;
  const int travel_index = pending_->request.travel_index;
  const bool refresh = kind == NavigationKind::kRefresh;
  // The document is built before TitleChange; if the handler starts another navigation, this
  // document is dropped without being installed.
  ComPtr<HtmlDocument> document = HtmlDocument::Create(this, url, std::move(body), charset);
  if (is_top() && !refresh) {
    // While a page loads, its address is its title.
    control_->events().TitleChange(url);
    if (!IsCurrent(navigation_id)) return;
  }

  TravelLog& log = control_->travel_log();
  // kTravel moves the log's position. For the top frame, kNormal adds an entry and kReplace
  // replaces the current one. For a sub-frame, they add or replace that frame's entry under its
  // path. kRefresh and kFrameInitial leave the log unchanged.
  bool history_changed = true;
  if (kind == NavigationKind::kTravel) {
    log.SetCurrent(travel_index);
  } else if (is_top() && kind == NavigationKind::kNormal) {
    log.Add(TravelEntry{url, {}, {}});
  } else if (is_top() && kind == NavigationKind::kReplace) {
    log.ReplaceCurrent(TravelEntry{url, {}, {}});
  } else if (!is_top() && kind == NavigationKind::kNormal) {
    log.AddFrameEntry(path_, url);
  } else if (!is_top() && kind == NavigationKind::kReplace) {
    log.ReplaceFrameInCurrent(path_, url);
  } else {
    history_changed = false;
  }

  // The old document is closed only after the new one is in place.
  ComPtr<HtmlDocument> old = std::move(document_);
  document_ = std::move(document);
  if (old) old->Close();
  // page_load_ is set before pending_ is cleared, so loading() stays true across the commit.
  page_load_ = PageLoad{navigation_id, kind, url, {}, 0};
  pending_.reset();
  ready_state_ = READYSTATE_INTERACTIVE;
  document_->CreateFrames();
  control_->OnDocumentCommitted(*this, history_changed);
  if (!IsCurrentPageLoad(navigation_id)) return;

  // A refresh fires neither NavigateComplete2 nor TitleChange, and does not update the secure
  // state or the navigation commands.
  if (!refresh) {
    if (is_top()) control_->UpdateSecureState(url);
    if (history_changed) control_->UpdateNavigationCommands();
    if (!IsCurrentPageLoad(navigation_id)) return;
    control_->events().NavigateComplete2(identity_, path_, url);
    if (!IsCurrentPageLoad(navigation_id)) return;
    if (is_top()) {
      const std::wstring title = document_->title();
      if (!title.empty()) control_->events().TitleChange(title);
      if (!IsCurrentPageLoad(navigation_id)) return;
      log.SetCurrentTitle(title.empty() ? url : title);
    }
  }
  // A page with no frames and no images completes here at once.
  StartChildLoads();
  CheckComplete();
}

void Frame::StartChildLoads() {
  if (!page_load_ || !document_) return;
  const uint32_t navigation_id = page_load_->navigation_id;
  const NavigationKind kind = page_load_->kind;
  const ComPtr<HtmlDocument> document = document_;
  const TravelLog& log = control_->travel_log();
  // On back or forward, each child takes the address stored for its path in the current entry, and
  // otherwise its element's src.
  const TravelEntry* entry = kind == NavigationKind::kTravel ? log.At(log.current()) : nullptr;
  for (int i = 0; i < document->frame_count(); ++i) {
    const ComPtr<FrameBrowser> browser(document->FrameBrowserAt(i));
    Frame& child = browser->GetFrame();
    const page::Node* element = document->page().frames()[static_cast<size_t>(i)];
    const std::u16string* src = element->FindAttribute(u"src");
    // A missing or empty src gives about:blank; a relative src is resolved against the page's
    // address.
    const std::wstring initial = src && !src->empty()
                                     ? CombineUrl(document->url(), std::wstring(AsWide(*src)))
                                     : L"about:blank";
    child.set_initial_url(initial);
    NavigationRequest request;
    request.url = initial;
    if (entry) {
      if (const std::optional<std::wstring> url = entry->FrameUrl(child.path())) request.url = *url;
    }
    request.referrer = document->url();
    // Children of a refreshed page refresh too, which skips their BeforeNavigate2.
    request.kind =
        kind == NavigationKind::kRefresh ? NavigationKind::kRefresh : NavigationKind::kFrameInitial;
    // The child is added before it navigates, so its later OnChildComplete finds it in the set.
    page_load_->waiting_frames.insert(child.id());
    static_cast<void>(child.Navigate(std::move(request)));
    if (!IsCurrentPageLoad(navigation_id)) return;
    // Cancelled in BeforeNavigate2 (and not sent elsewhere): nothing to wait for.
    if (!child.busy()) page_load_->waiting_frames.erase(child.id());
  }
  // Images load only when the control's download flags include DLCTL_DLIMAGES.
  if ((control_->download_control() & DLCTL_DLIMAGES) == 0) return;
  for (page::Node* element : document->page().elements()) {
    const std::u16string* src = element->Is(u"IMG") ? element->FindAttribute(u"src") : nullptr;
    if (!src || src->empty()) continue;
    LoadRequest image;
    image.url = CombineUrl(document->url(), std::wstring(AsWide(*src)));
    image.referrer = document->url();
    image.subresource = true;
    image.frame_id = id_;
    image.navigation_id = navigation_id;
    // Only loads that started are counted, so an image that fails to start does not hold up
    // completion.
    if (StartLoad(std::move(image), control_->windows().notify())) ++page_load_->waiting_images;
  }
}

void Frame::CheckComplete() {
  if (!page_load_ || !page_load_->waiting_frames.empty() || page_load_->waiting_images > 0) {
    return;
  }
  const ComPtr<WebBrowserControl> keep(control_);
  // The page load is taken out before any event fires, so a nested CheckComplete cannot complete
  // it twice.
  const PageLoad done = std::move(*page_load_);
  page_load_.reset();
  ready_state_ = READYSTATE_COMPLETE;
  control_->events().DownloadComplete();
  if (!control_) return;
  if (is_top()) control_->events().StatusTextChange(L"Done");
  if (!control_) return;
  // A refresh still fires DownloadComplete but not DocumentComplete.
  if (done.kind != NavigationKind::kRefresh) {
    control_->events().DocumentComplete(identity_, path_, done.url);
  }
  if (!control_) return;
  if (is_top()) control_->OnTopDocumentComplete();
  // The parent removes this frame from its waiting set and may complete in turn; a page with two
  // frames completes on the second frame's report.
  if (parent_) parent_->OnChildComplete(id_);
}

void Frame::OnChildComplete(uint32_t child_id) {
  // Only children the current page load is waiting for trigger a check; a repeated report finds
  // nothing to erase.
  if (page_load_ && page_load_->waiting_frames.erase(child_id) > 0) CheckComplete();
}

void Frame::Stop() {
  if (!control_) return;
  const ComPtr<WebBrowserControl> keep(control_);
  // DownloadComplete fires only if a DownloadBegin or a page load was outstanding; each child
  // fires its own when it stops.
  const bool busy = (pending_ && pending_->started) || page_load_.has_value();
  pending_.reset();
  page_load_.reset();
  if (document_) {
    const ComPtr<HtmlDocument> document = document_;
    for (int i = 0; i < document->frame_count(); ++i) {
      const ComPtr<FrameBrowser> browser(document->FrameBrowserAt(i));
      browser->GetFrame().Stop();
    }
  }
  // Only a loading state is forced to complete; an uninitialized frame stays as it was.
  if (ready_state_ == READYSTATE_INTERACTIVE || ready_state_ == READYSTATE_LOADING) {
    ready_state_ = READYSTATE_COMPLETE;
  }
  if (busy && control_) control_->events().DownloadComplete();
}

HRESULT Frame::Refresh(bool completely) {
  // With no document there is nothing to reload, and S_OK is returned.
  if (!control_ || !document_) return S_OK;
  NavigationRequest request;
  request.url = document_->url();
  request.kind = NavigationKind::kRefresh;
  request.no_cache = completely;
  return Navigate(std::move(request));
}

void Frame::Recharset(std::wstring charset) {
  if (!control_ || !document_) return;
  NavigationRequest request;
  request.url = document_->url();
  request.kind = NavigationKind::kRefresh;
  // The current source is sent as content, so OnStartLoad posts it without a fetch and Commit
  // decodes it with the new charset.
  request.content = document_->source();
  request.charset = std::move(charset);
  static_cast<void>(Navigate(std::move(request)));
}

// Searches depth first in frame order and returns the first match; this frame's own name is not
// compared.
Frame* Frame::FindByName(std::wstring_view name) {
  if (!document_) return nullptr;
  for (int i = 0; i < document_->frame_count(); ++i) {
    Frame& child = document_->FrameBrowserAt(i)->GetFrame();
    if (child.name() == name) return &child;
    if (Frame* found = child.FindByName(name)) return found;
  }
  return nullptr;
}

Frame* Frame::FindByPath(std::wstring_view path) {
  // The path names this frame itself, or else is sought among the frames of its page.
  if (path == path_) return this;
  if (!document_) return nullptr;
  for (int i = 0; i < document_->frame_count(); ++i) {
    if (Frame* found = document_->FrameBrowserAt(i)->GetFrame().FindByPath(path)) return found;
  }
  return nullptr;
}

void Frame::Detach() {
  // A second call finds control_ null and does nothing; once control_ is null, every IsCurrent
  // check fails.
  if (!control_) return;
  pending_.reset();
  page_load_.reset();
  if (document_) document_->Close();
  control_->UnregisterFrame(id_);
  control_ = nullptr;
  parent_ = nullptr;
}

}  // namespace standin
