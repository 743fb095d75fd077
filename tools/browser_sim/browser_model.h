// BrowserModel: what the simulated browser knows and how it answers the engine host's synchronous
// requests. It keeps the tabs (one per view, by routing id), the cookie jar, the history of visited
// pages and the settings a scenario can change, follows the host's asynchronous reports (committed
// pages, titles, cookies from responses) and builds the reply to every request:
//
//   ViewHostMsg_GetProfilePath       the profile folder
//   ViewHostMsg_GetCookies           the jar's Cookie value for the URL (HttpOnly hidden
//                                    from script), unless told to misbehave
//   ViewHostMsg_QueryVisitedLink     whether the history holds the URL
//   ViewHostMsg_CreateWindow         a new routing id and creation cookie, or routing id -2 when
//                                    new windows are refused or the opener is not a live tab
//   ViewHostMsg_QueryEngine          the engine to use (2: this engine)
//   ViewHostMsg_GetWindowRect        the screen rectangle of the view's tab window
//   ViewHostMsg_GetRootWindowRect    the screen rectangle of the frame window around it
//   ViewHostMsg_QueryState           whether the view's tab can go back and forward
//
// A request this browser cannot serve (unknown type, parameters that do not read, a view it does
// not know) is answered with the reply-error flag, so the host's sender is released at once.
#ifndef TESSEL_TOOLS_BROWSER_SIM_BROWSER_MODEL_H_
#define TESSEL_TOOLS_BROWSER_SIM_BROWSER_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "gfx/rect.h"
#include "ipc/ipc_message.h"
#include "tools/browser_sim/cookie_jar.h"
#include "tools/browser_sim/visited_links.h"

namespace browser_sim {

// Where the browser's windows are; the Windows side answers from the real windows.
class WindowGeometry {
 public:
  virtual ~WindowGeometry() = default;
  // Screen rectangle of a tab window, and of the top-level window that contains it.
  [[nodiscard]] virtual gfx::Rect WindowRect(std::uint32_t window) const = 0;
  [[nodiscard]] virtual gfx::Rect RootWindowRect(std::uint32_t window) const = 0;
};

struct Tab {
  std::int32_t routing_id = 0;
  std::uint32_t window = 0;  // the tab window (0 until it has one)
  std::int32_t opener = IPC::MSG_ROUTING_NONE;
  std::int64_t creation_cookie = 0;
  bool ready = false;   // ViewHostMsg_RenderViewReady came
  bool closed = false;  // ViewMsg_CloseView was sent
  bool loading = false;
  std::string url;  // last committed page
  std::u16string title;
  std::vector<std::int32_t> pages;     // committed page ids, oldest first
  std::vector<std::string> page_urls;  // the address each of them committed
  std::size_t current = 0;             // index of the page shown, when pages is not empty
};

// How the browser answers ViewHostMsg_GetCookies: from the jar, or misbehaving for the tests of
// the host's cookie bridge.
enum class CookieAnswer {
  kJar,
  kEmpty,       // an empty line
  kReplyError,  // the reply-error flag
  kHuge,        // a line of 2 MiB
  kNever,       // no reply at all
};

// How the browser answers ViewHostMsg_QueryState: from the tab's history, or misbehaving for the
// tests of the context menu's back and forward items.
enum class StateAnswer {
  kTabs,
  kReplyError,  // the reply-error flag
  kNever,       // no reply at all
};

class BrowserModel {
 public:
  struct Settings {
    base::FilePath profile_path;
    bool refuse_new_windows = false;
    std::int32_t engine = 2;  // the answer to ViewHostMsg_QueryEngine: this engine
    CookieAnswer cookie_answer = CookieAnswer::kJar;
    StateAnswer state_answer = StateAnswer::kTabs;
  };

  // Routing ids of views that pages open start here, above those a scenario gives its tabs.
  static constexpr std::int32_t kFirstOpenedRoutingId = 101;

  explicit BrowserModel(Settings settings) : settings_(std::move(settings)) {}

  // A tab the browser creates (or a page's new window the host asked for).
  Tab& AddTab(std::int32_t routing_id, std::uint32_t window, std::int32_t opener);
  [[nodiscard]] Tab* FindTab(std::int32_t routing_id);
  [[nodiscard]] const std::map<std::int32_t, Tab>& tabs() const noexcept { return tabs_; }

  // The reply to a synchronous request; null when the request carries no message id (there is
  // nothing to answer).
  [[nodiscard]] std::unique_ptr<IPC::Message> Answer(const IPC::Message& request,
                                                     const WindowGeometry& geometry,
                                                     std::int64_t now);

  // Follows one asynchronous message from the host.
  void Observe(const IPC::Message& message, std::int64_t now);

  [[nodiscard]] CookieJar& cookies() noexcept { return cookies_; }
  [[nodiscard]] VisitedLinks& history() noexcept { return history_; }
  [[nodiscard]] Settings& settings() noexcept { return settings_; }

 private:
  std::int64_t NewCreationCookie() noexcept { return next_creation_cookie_++; }
  std::int32_t NewRoutingId() noexcept;
  void CommitPage(Tab& tab, std::int32_t page_id, const GURL& url);

  Settings settings_;
  std::map<std::int32_t, Tab> tabs_;
  CookieJar cookies_;
  VisitedLinks history_;
  std::int32_t next_opened_routing_id_ = kFirstOpenedRoutingId;
  std::int64_t next_creation_cookie_ = 1001;
};

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_BROWSER_MODEL_H_
