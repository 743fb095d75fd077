/*
 * Keeps the process-wide registry behind LiveViewSet in one never-freed Views record, guarded by
 * its critical section. The record lists the live views and maps random tokens to pending exit
 * notices and window requests. The Mark functions register an entry for a listed view and return
 * its token. The Take functions remove an entry once and add a reference to its view while still
 * under the lock. Remove purges all of a view's entries, so its old tokens no longer resolve.
 */
#include "host/win/live_view_set.h"

#include <stdlib.h>

#include <map>
#include <mutex>
#include <set>

#include "base/win/critical_section.h"

namespace {

struct PendingExit {
  LiveView* view;
  bool close;
};
struct PendingRequest {
  LiveView* view;
  base::RefPtr<NewWindowRequest> request;
};

struct Views {
  base::CriticalSection lock;
  std::set<LiveView*> live;                                 // under lock
  // A view stays in exit_marked after its notice is taken, so it gets only one exit notice while
  // listed.
  std::set<LiveView*> exit_marked;                          // under lock: one notice a view
  std::map<std::uint32_t, PendingExit> exits;               // under lock
  std::map<std::uint32_t, PendingRequest> window_requests;  // under lock
};

// Never destroyed: views may outlive static destruction.
Views& AllViews() {
  static Views* const views = new Views();
  return *views;
}

// A token another process cannot guess: 32 random bits, never 0 and not in use.
std::uint32_t NewToken(const Views& views) {
  for (;;) {
    unsigned int value = 0;
    // When rand_s fails, the tick count is used instead. The loop draws again until the value is
    // nonzero and free in both maps, so a token is never shared between an exit and a request.
    if (rand_s(&value) != 0) value = ::GetTickCount() * 2654435761u;
    if (value != 0 && !views.exits.contains(value) && !views.window_requests.contains(value)) {
      return value;
    }
  }
}

}  // namespace

void LiveViewSet::Add(LiveView* view) {
  Views& views = AllViews();
  std::lock_guard guard(views.lock);
  views.live.insert(view);
}

void LiveViewSet::Remove(LiveView* view) noexcept {
  Views& views = AllViews();
  std::lock_guard guard(views.lock);
  views.live.erase(view);
  views.exit_marked.erase(view);
  std::erase_if(views.exits, [view](const auto& entry) { return entry.second.view == view; });
  std::erase_if(views.window_requests,
                [view](const auto& entry) { return entry.second.view == view; });
}

bool LiveViewSet::Contains(const LiveView* view) noexcept {
  Views& views = AllViews();
  std::lock_guard guard(views.lock);
  return views.live.contains(const_cast<LiveView*>(view));
}

std::uint32_t LiveViewSet::MarkExitNotice(LiveView* view, bool close) {
  Views& views = AllViews();
  std::lock_guard guard(views.lock);
  // Returns 0 both for an unlisted view and for a second mark. Since 0 is never a token,
  // TakeExitNotice rejects it.
  if (!views.live.contains(view) || !views.exit_marked.insert(view).second) return 0;
  const std::uint32_t token = NewToken(views);
  views.exits[token] = PendingExit{view, close};
  return token;
}

std::optional<LiveViewSet::ExitNotice> LiveViewSet::TakeExitNotice(std::uint32_t token) {
  Views& views = AllViews();
  std::lock_guard guard(views.lock);
  const auto found = views.exits.find(token);
  if (token == 0 || found == views.exits.end()) return std::nullopt;
  const PendingExit pending = found->second;
  views.exits.erase(found);
  // While the entry exists the view is still listed, because Remove erases a view's entries under
  // this lock. Taking the reference here keeps the view alive once the lock is released, and the
  // returned ViewRef drops it.
  pending.view->AddReference();
  return ExitNotice{ViewRef(pending.view), pending.close};
}

std::uint32_t LiveViewSet::MarkWindowRequest(LiveView* view,
                                             base::RefPtr<NewWindowRequest> request) {
  Views& views = AllViews();
  std::lock_guard guard(views.lock);
  if (!views.live.contains(view)) return 0;
  const std::uint32_t token = NewToken(views);
  views.window_requests[token] = PendingRequest{view, std::move(request)};
  return token;
}

void LiveViewSet::CancelWindowRequest(std::uint32_t token) noexcept {
  // Declared before the guard, so the request is released only after the lock is, outside the
  // critical section.
  base::RefPtr<NewWindowRequest> dropped;
  Views& views = AllViews();
  std::lock_guard guard(views.lock);
  const auto found = views.window_requests.find(token);
  if (found == views.window_requests.end()) return;
  dropped = std::move(found->second.request);
  views.window_requests.erase(found);
}

std::optional<LiveViewSet::WindowRequest> LiveViewSet::TakeWindowRequest(std::uint32_t token) {
  Views& views = AllViews();
  std::lock_guard guard(views.lock);
  const auto found = views.window_requests.find(token);
  if (token == 0 || found == views.window_requests.end()) return std::nullopt;
  PendingRequest pending = std::move(found->second);
  views.window_requests.erase(found);
  pending.view->AddReference();
  return WindowRequest{ViewRef(pending.view), std::move(pending.request)};
}
