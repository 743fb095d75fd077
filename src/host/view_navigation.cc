/*
 * Keeps one view's page identifiers and history in step with the browser. Browser requests,
 * completed navigations and in-page navigations each take the lock, update NavigationHistory and
 * then report to the host. Top-level commits go through CommitLocked, and a back/forward request
 * first tries ReplayHistoryLocked.
 */
#include "host/view_navigation.h"

#include <utility>

#include "host/navigation_url.h"

// A back/forward request whose page is in the lists is replayed step by step and reported under
// the page id now current. Anything else clears the forward list and commits, as a new entry only
// when the browser sent no identifier.
ViewNavigation::RequestOutcome ViewNavigation::OnBrowserRequest(const Request& request) {
  std::lock_guard guard(lock_);
  if (request.history) {
    if (ReplayHistoryLocked(request.page_id)) {
      host_.SendFrameNavigate(request.url, history_.page_id(), kLinkTransition);
      return RequestOutcome::kReplayed;
    }
    // Not in the lists: a normal navigation with the browser's identifier, from nothing shown.
    host_.SetCurrentAddress(std::string());
  }
  history_.ClearForward();
  if (request.page_id != NavigationHistory::kNoPage) history_.set_page_id(request.page_id);
  CommitLocked(request.url, request.page_id == NavigationHistory::kNoPage, request.typed);
  return RequestOutcome::kNavigate;
}

void ViewNavigation::OnNavigateComplete(const std::string& url, bool new_entry, bool typed) {
  std::lock_guard guard(lock_);
  CommitLocked(url, new_entry, typed);
}

void ViewNavigation::OnInPageNavigate(const std::string& url) {
  std::lock_guard guard(lock_);
  // Every in-page navigation takes a fresh identifier, even when its address equals the shown one.
  history_.Push(ids_.Take());
  host_.SendFrameNavigate(url, history_.page_id(), kInPageTransition);
  host_.SendDisplayTextAsTitle(history_.page_id());
}

void ViewNavigation::SetErrorPageBase(GURL base) {
  std::lock_guard guard(lock_);
  error_page_base_ = std::move(base);
}

GURL ViewNavigation::error_page_base() const {
  std::lock_guard guard(lock_);
  return error_page_base_;
}

ViewNavigation::Snapshot ViewNavigation::snapshot() const {
  std::lock_guard guard(lock_);
  return {history_.page_id(), history_.back_list(), history_.forward_list()};
}

std::int32_t ViewNavigation::page_id() const {
  std::lock_guard guard(lock_);
  return history_.page_id();
}

void ViewNavigation::CommitLocked(const std::string& url, bool new_entry, bool typed) {
  if (url.empty() || IsScriptUrl(url)) return;
  // The browser's alternate error pages are not pages of the tab's history.
  if (error_page_base_.is_valid() && !error_page_base_.spec().empty() &&
      url.starts_with(error_page_base_.spec())) {
    return;
  }
  const std::string current = host_.CurrentAddress();
  const bool same = IsSameNavigationUrl(url, current);
  // A fresh id is taken only for a different address that is a new entry or the first page. With
  // nothing shown it simply becomes the page id; otherwise Push adds it.
  if (!same && (new_entry || history_.page_id() == NavigationHistory::kNoPage)) {
    if (current.empty()) {
      history_.set_page_id(ids_.Take());
    } else {
      history_.Push(ids_.Take());
    }
  }
  host_.SendFrameNavigate(url, history_.page_id(), typed ? kTypedTransition : kLinkTransition);
  host_.SendDidStartLoading();
  if (!same) host_.SetCurrentAddress(url);
}

bool ViewNavigation::ReplayHistoryLocked(std::int32_t target) {
  const NavigationHistory::Travel travel = history_.TravelTo(target);
  // Example: a target two entries back gives steps 2 with back true, so PostGoBack is called
  // twice. Zero steps means the target is in neither list.
  for (int i = 0; i < travel.steps; ++i) {
    if (travel.back) {
      host_.PostGoBack();
    } else {
      host_.PostGoForward();
    }
  }
  return travel.steps > 0;
}
