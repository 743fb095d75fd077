// ViewNavigation: one view's page identifiers and history, and the commits that report them.
//
// Commits come from two threads: the browser's navigate request commits at once on the main
// thread, and the control's own completions commit on the view's control thread. Every commit,
// in-page navigation and history replay runs whole under one lock, so each sees and leaves the
// shown page, both lists and the reports to the browser consistent; the process-wide identifier
// counter is atomic, so views never share an identifier.
#ifndef TESSEL_HOST_VIEW_NAVIGATION_H_
#define TESSEL_HOST_VIEW_NAVIGATION_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/navigation_history.h"
#include "host/navigation_host.h"
#include "host/page_id_source.h"
#include "url/gurl.h"

class ViewNavigation {
 public:
  // Transitions reported with a commit.
  static constexpr std::int32_t kLinkTransition = 0;
  static constexpr std::int32_t kTypedTransition = 1;
  static constexpr std::int32_t kInPageTransition = 4;

  // A browser navigate request, as far as the history is concerned.
  struct Request {
    std::int32_t page_id = NavigationHistory::kNoPage;
    std::string url;
    bool history = false;  // a back/forward request
    bool typed = false;
  };

  // What the view must still do for a request once the history has been updated.
  enum class RequestOutcome {
    kReplayed,  // history replayed: report DidStopLoading, nothing to load
    kNavigate,  // committed: send the control to the address
  };

  ViewNavigation(NavigationHost& host, PageIdSource& ids) noexcept : host_(host), ids_(ids) {}
  ViewNavigation(const ViewNavigation&) = delete;
  ViewNavigation& operator=(const ViewNavigation&) = delete;

  // Main thread: a browser request that is not a reload of a shown page.
  RequestOutcome OnBrowserRequest(const Request& request);

  // Either thread: a top-level navigation completed (new_entry: the control's back list grew).
  void OnNavigateComplete(const std::string& url, bool new_entry, bool typed);

  // Control thread: a frame navigation added a history entry.
  void OnInPageNavigate(const std::string& url);

  // Main thread: the browser's alternate error page base. Addresses below it are never committed.
  void SetErrorPageBase(GURL base);
  // Any thread: a copy of that base.
  [[nodiscard]] GURL error_page_base() const;

  struct Snapshot {
    std::int32_t page_id = NavigationHistory::kNoPage;
    std::vector<std::int32_t> back_list;
    std::vector<std::int32_t> forward_list;
  };
  [[nodiscard]] Snapshot snapshot() const;
  [[nodiscard]] std::int32_t page_id() const;

 private:
  // Both with lock_ held.
  void CommitLocked(const std::string& url, bool new_entry, bool typed);
  [[nodiscard]] bool ReplayHistoryLocked(std::int32_t target);

  NavigationHost& host_;
  PageIdSource& ids_;
  mutable std::mutex lock_;
  NavigationHistory history_;
  GURL error_page_base_;
};

#endif  // TESSEL_HOST_VIEW_NAVIGATION_H_
