/*
 * Builds the replies to the host's synchronous view requests and follows its asynchronous reports,
 * all against one shared state of tabs keyed by routing id, a cookie jar and a visited-link
 * history. Answer switches on the message type and mostly hands a lambda to Serve, which reads the
 * request's parameters, calls the lambda and writes the reply values, so each case only computes
 * values. Settings can make the cookie and state requests misbehave on purpose. Observe applies
 * committed pages, titles, load state and cookies from responses, so later answers (QueryState,
 * GetCookies, QueryVisitedLink) reflect them.
 */
#include "tools/browser_sim/browser_model.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "ipc/ipc_sync_message.h"
#include "ipc/messages/view_host_messages.h"

namespace browser_sim {
namespace {

// Error reply for a request; when GenerateReply gives no reply object, null is passed on and the
// caller sends nothing.
std::unique_ptr<IPC::Message> ErrorReply(const IPC::Message& request) {
  std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(request);
  if (reply) reply->set_reply_error();
  return reply;
}

// Reads the request's values with M's reader and builds the reply from what answer returns (a
// tuple of the reply values), or an error reply when the request does not read or answer gives
// nothing.
template <class M, class Answerer>
std::unique_ptr<IPC::Message> Serve(const IPC::Message& request, Answerer&& answer) {
  typename M::SendParam params;
  if (!M::ReadSendParam(request, &params)) return ErrorReply(request);
  // The parameters are passed as const lvalues, so each answer lambda takes them by value or const
  // reference; answer returns nullopt to signal a request it cannot serve.
  const std::optional<typename M::ReplyParam> values = std::apply(answer, std::as_const(params));
  if (!values) return ErrorReply(request);
  std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(request);
  // The request was already read, so a null here comes from GenerateReply itself and is returned
  // without an error flag.
  if (!reply) return nullptr;
  std::apply([&](const auto&... value) { M::WriteReplyParams(reply.get(), value...); }, *values);
  return reply;
}

// Script access lets the jar hide and refuse HttpOnly cookies; network access sees them.
CookieJar::Access AccessOf(bool from_network) {
  return from_network ? CookieJar::Access::kNetwork : CookieJar::Access::kScript;
}

}  // namespace

// Assigning through tabs_[routing_id] replaces any tab already stored under that id, creation
// cookie included. The returned reference stays valid across later insertions because std::map
// never moves its nodes.
Tab& BrowserModel::AddTab(std::int32_t routing_id, std::uint32_t window, std::int32_t opener) {
  Tab tab;
  tab.routing_id = routing_id;
  tab.window = window;
  tab.opener = opener;
  tab.creation_cookie = NewCreationCookie();
  Tab& stored = tabs_[routing_id] = std::move(tab);
  return stored;
}

Tab* BrowserModel::FindTab(std::int32_t routing_id) {
  const auto it = tabs_.find(routing_id);
  return it == tabs_.end() ? nullptr : &it->second;
}

// Skips ids a scenario already gave its tabs, so if tabs 101 and 102 exist the first opened view
// gets 103 and the counter then sits at 104.
std::int32_t BrowserModel::NewRoutingId() noexcept {
  while (tabs_.contains(next_opened_routing_id_)) ++next_opened_routing_id_;
  return next_opened_routing_id_++;
}

std::unique_ptr<IPC::Message> BrowserModel::Answer(const IPC::Message& request,
                                                   const WindowGeometry& geometry,
                                                   std::int64_t now) {
  using Rect = std::optional<std::tuple<gfx::Rect>>;
  // Captured once because the window-rect and state lambdas answer for the view that sent the
  // request, not for any id in the parameters.
  const std::int32_t routing = request.routing_id();
  switch (request.type()) {
    case ViewHostMsg_GetProfilePath::ID:
      return Serve<ViewHostMsg_GetProfilePath>(
          request, [&]() { return std::optional(std::tuple(settings_.profile_path)); });
    case ViewHostMsg_GetCookies::ID:
      // kJar breaks out of this inner switch to the jar answer below; every other setting returns
      // here without consulting the jar.
      switch (settings_.cookie_answer) {
        case CookieAnswer::kJar:
          break;
        case CookieAnswer::kEmpty:
          return Serve<ViewHostMsg_GetCookies>(request, [](const GURL&, const GURL&, bool) {
            return std::optional(std::tuple(std::string()));
          });
        case CookieAnswer::kReplyError:
          return ErrorReply(request);
        case CookieAnswer::kHuge:
          return Serve<ViewHostMsg_GetCookies>(request, [](const GURL&, const GURL&, bool) {
            return std::optional(std::tuple("huge=" + std::string(2 * 1024 * 1024, 'x')));
          });
        // No reply at all, so the host's sender is left waiting.
        case CookieAnswer::kNever:
          return nullptr;
      }
      // The second URL is ignored; only the page URL and whether the request comes from the
      // network decide which cookies are sent.
      return Serve<ViewHostMsg_GetCookies>(
          request, [&](const GURL& url, const GURL&, bool from_network) {
            return std::optional(std::tuple(cookies_.GetCookies(url, AccessOf(from_network), now)));
          });
    case ViewHostMsg_QueryVisitedLink::ID:
      return Serve<ViewHostMsg_QueryVisitedLink>(request, [&](const GURL& url) {
        return std::optional(std::tuple(history_.IsVisited(url)));
      });
    case ViewHostMsg_CreateWindow::ID:
      return Serve<ViewHostMsg_CreateWindow>(
          request, [&](const ViewHostMsg_CreateWindow_Params& params) {
            const Tab* opener = FindTab(params.opener_id);
            // A refusal still produces a normal reply, MSG_ROUTING_NONE with creation cookie 0,
            // rather than an error reply.
            if (settings_.refuse_new_windows || !opener || opener->closed) {
              return std::optional(std::tuple(IPC::MSG_ROUTING_NONE, std::int64_t{0}));
            }
            // The new tab has window 0, so its window-rect requests get error replies until a
            // window is assigned to it.
            const Tab& tab = AddTab(NewRoutingId(), 0, params.opener_id);
            return std::optional(std::tuple(tab.routing_id, tab.creation_cookie));
          });
    case ViewHostMsg_QueryEngine::ID:
      return Serve<ViewHostMsg_QueryEngine>(
          request, [&](const GURL&) { return std::optional(std::tuple(settings_.engine)); });
    case ViewHostMsg_GetWindowRect::ID:
      return Serve<ViewHostMsg_GetWindowRect>(request, [&](std::int32_t) -> Rect {
        // The view's own tab window answers, whatever handle the request names.
        const Tab* tab = FindTab(routing);
        // A tab without a window yields nullopt, which Serve turns into an error reply.
        if (!tab || tab->window == 0) return std::nullopt;
        return std::tuple(geometry.WindowRect(tab->window));
      });
    case ViewHostMsg_GetRootWindowRect::ID:
      return Serve<ViewHostMsg_GetRootWindowRect>(request, [&](std::int32_t) -> Rect {
        const Tab* tab = FindTab(routing);
        if (!tab || tab->window == 0) return std::nullopt;
        return std::tuple(geometry.RootWindowRect(tab->window));
      });
    case ViewHostMsg_QueryState::ID:
      // Both misbehaviours are chosen before the parameters are read, so they apply even to an
      // unknown view.
      if (settings_.state_answer == StateAnswer::kReplyError) return ErrorReply(request);
      if (settings_.state_answer == StateAnswer::kNever) return nullptr;
      return Serve<ViewHostMsg_QueryState>(request, [&]() -> std::optional<std::tuple<bool, bool>> {
        const Tab* tab = FindTab(routing);
        if (!tab) return std::nullopt;
        // With pages [5, 6, 7] and current 1 both are true; with current 2 only back is true; a
        // tab with no committed pages answers false, false.
        const bool back = !tab->pages.empty() && tab->current > 0;
        const bool forward = !tab->pages.empty() && tab->current + 1 < tab->pages.size();
        return std::tuple(back, forward);
      });
    default:
      return ErrorReply(request);
  }
}

// Every commit, new or revisited, records the URL in the history and as the tab's current address.
void BrowserModel::CommitPage(Tab& tab, std::int32_t page_id, const GURL& url) {
  tab.url = url.possibly_invalid_spec();
  history_.Add(url);
  // A page id already in the list is a back or forward move: current jumps to it and its stored
  // address is refreshed, keeping pages and page_urls the same length.
  const auto known = std::find(tab.pages.begin(), tab.pages.end(), page_id);
  if (known != tab.pages.end()) {
    tab.current = static_cast<std::size_t>(known - tab.pages.begin());
    tab.page_urls[tab.current] = tab.url;
    return;
  }
  // A new page drops the pages ahead of the current one, as a new navigation does.
  if (!tab.pages.empty()) {
    // With pages [1, 2, 3] and current 0, committing page 4 leaves [1, 4] with current 1.
    tab.pages.resize(tab.current + 1);
    tab.page_urls.resize(tab.current + 1);
  }
  tab.pages.push_back(page_id);
  tab.page_urls.push_back(tab.url);
  tab.current = tab.pages.size() - 1;
}

void BrowserModel::Observe(const IPC::Message& message, std::int64_t now) {
  // Null for an unknown routing id; every tab case then does nothing, while SetCookie still
  // reaches the jar because it needs no tab.
  Tab* tab = FindTab(message.routing_id());
  switch (message.type()) {
    case ViewHostMsg_SetCookie::ID:
      ViewHostMsg_SetCookie::Dispatch(
          message, [&](const GURL& url, const GURL&, bool from_network, const std::string& line) {
            cookies_.SetCookie(url, line, AccessOf(from_network), now);
          });
      break;
    case ViewHostMsg_RenderViewReady::ID:
      if (tab) tab->ready = true;
      break;
    case ViewHostMsg_FrameNavigate::ID:
      ViewHostMsg_FrameNavigate::Dispatch(message,
                                          [&](const ViewHostMsg_FrameNavigate_Params& params) {
                                            if (tab) CommitPage(*tab, params.page_id, params.url);
                                          });
      break;
    case ViewHostMsg_UpdateTitle::ID:
      ViewHostMsg_UpdateTitle::Dispatch(message, [&](std::int32_t, const std::u16string& title) {
        if (tab) tab->title = title;
      });
      break;
    case ViewHostMsg_DidStartLoading::ID:
      if (tab) tab->loading = true;
      break;
    case ViewHostMsg_DidStopLoading::ID:
      if (tab) tab->loading = false;
      break;
    default:
      break;
  }
}

}  // namespace browser_sim
