// One browsing frame of the control, the top level or a FRAME / IFRAME: its current document and
// the navigation under way, with the events the real control fires for each step. The top
// level's frame belongs to the control, a sub-frame's to its FrameBrowser object; a sub-frame is
// detached (forgets the control and its parent) when the page holding it goes away.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_FRAME_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_FRAME_H_

#include <ocidl.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "com_ptr.h"
#include "page_loader.h"

namespace standin {

class HtmlDocument;
class WebBrowserControl;

enum class NavigationKind {
  kNormal,        // Navigate2, a link, a script: a new travel-log entry
  kTravel,        // back or forward: no new entry, the log's position moves
  kRefresh,       // Refresh: no BeforeNavigate2, NavigateComplete2 nor DocumentComplete
  kReplace,       // location.replace: replaces the current entry
  kFrameInitial,  // a frame's first load, part of its page's load: no entry
};

struct NavigationRequest {
  std::wstring url;
  long flags = 0;       // BrowserNavConstants
  std::wstring target;  // TargetFrameName as given
  std::optional<std::string> post_data;
  std::wstring headers;
  std::wstring referrer;
  NavigationKind kind = NavigationKind::kNormal;
  int travel_index = -1;  // kTravel: the entry arrived at
  bool no_cache = false;  // Refresh2(REFRESH_COMPLETELY)
  // A page already in hand (shown again in another charset) and the charset to read it with.
  std::optional<std::string> content;
  std::wstring charset;
};

class Frame {
 public:
  // identity: the object that stands for this frame in events, not counted (its owner).
  Frame(WebBrowserControl* control, Frame* parent, std::wstring name, std::wstring path,
        IDispatch* identity);
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  ~Frame();

  [[nodiscard]] IDispatch* identity() const noexcept { return identity_; }
  [[nodiscard]] WebBrowserControl* control() const noexcept { return control_; }
  [[nodiscard]] Frame* parent() const noexcept { return parent_; }
  [[nodiscard]] bool is_top() const noexcept { return parent_ == nullptr; }
  [[nodiscard]] uint32_t id() const noexcept { return id_; }
  [[nodiscard]] const std::wstring& name() const noexcept { return name_; }
  // "top", or the frame's place below the top: "0", "0.1" (indices among each page's frames).
  [[nodiscard]] const std::wstring& path() const noexcept { return path_; }
  [[nodiscard]] HtmlDocument* document() const noexcept { return document_.Get(); }
  [[nodiscard]] std::wstring LocationUrl() const;
  [[nodiscard]] std::wstring LocationName() const;
  // A navigation is under way (before its commit).
  [[nodiscard]] bool busy() const noexcept { return pending_ != nullptr; }
  // A navigation or the page's own load (frames, images) is under way.
  [[nodiscard]] bool loading() const noexcept { return pending_ || page_load_; }
  [[nodiscard]] READYSTATE ready_state() const noexcept {
    return pending_ ? READYSTATE_LOADING : ready_state_;
  }
  // The address the frame's element gave it, for travelling back to it.
  [[nodiscard]] const std::wstring& initial_url() const noexcept { return initial_url_; }
  void set_initial_url(std::wstring url) { initial_url_ = std::move(url); }

  // Fires BeforeNavigate2 (except for refreshes and error pages) and starts the load; the rest
  // comes from the control's message loop.
  HRESULT Navigate(NavigationRequest request);
  void Stop();
  HRESULT Refresh(bool completely);
  // A fetch of this frame finished (on the control's thread).
  void OnLoadFinished(std::unique_ptr<LoadResult> result);
  void OnStartLoad(uint32_t navigation_id);
  // A child frame that was part of this frame's page load completed.
  void OnChildComplete(uint32_t child_id);
  // Shows the current page again decoded with another charset (an encoding command), without
  // fetching it.
  void Recharset(std::wstring charset);
  // The frame (this one or one below it) with that name, or null.
  [[nodiscard]] Frame* FindByName(std::wstring_view name);
  [[nodiscard]] Frame* FindByPath(std::wstring_view path);
  // The page went away: stop, release the document, forget the control and the parent.
  void Detach();

 private:
  struct Pending {
    NavigationRequest request;
    uint32_t id = 0;
    bool started = false;  // DownloadBegin fired
  };

  void Commit(std::wstring url, std::string body, std::wstring charset, DWORD status);
  void ShowErrorPage(const std::wstring& failed_url, long status, bool network_error);
  void HandleDownload(const LoadResult& result);
  void StartChildLoads();
  void CheckComplete();
  void EndPending();
  [[nodiscard]] bool IsCurrent(uint32_t navigation_id) const noexcept;
  [[nodiscard]] bool IsCurrentPageLoad(uint32_t navigation_id) const noexcept;
  void PostResult(std::unique_ptr<LoadResult> result);

  WebBrowserControl* control_;
  Frame* parent_;
  std::wstring name_;
  std::wstring path_;
  IDispatch* identity_;
  uint32_t id_ = 0;
  ComPtr<HtmlDocument> document_;
  std::unique_ptr<Pending> pending_;
  READYSTATE ready_state_ = READYSTATE_UNINITIALIZED;
  std::wstring initial_url_;
  uint32_t next_navigation_id_ = 1;
  // The page load in progress after the commit: child frames and images still loading.
  struct PageLoad {
    uint32_t navigation_id = 0;
    NavigationKind kind = NavigationKind::kNormal;
    std::wstring url;
    std::set<uint32_t> waiting_frames;
    int waiting_images = 0;
  };
  std::optional<PageLoad> page_load_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_FRAME_H_
