// LiveViewSet: the views alive in this process, and the one-shot notices their control threads
// send the main thread's window.
//
// The window "main" is top-level: any process on the desktop can find it and post it any number.
// So a notice carries no address, only a token that the view's control thread registered here
// just before posting. The main thread takes the token back under the set's lock, together with a
// reference to the view; a token that is unknown, forged or already taken changes nothing.
//
//   control thread:  token = LiveViewSet::MarkExitNotice(view, close);  PostMessage(..., token);
//   main thread:     if (auto notice = LiveViewSet::TakeExitNotice(lparam)) ...
#ifndef TESSEL_HOST_WIN_LIVE_VIEW_SET_H_
#define TESSEL_HOST_WIN_LIVE_VIEW_SET_H_

#include <cstdint>
#include <optional>
#include <utility>

#include "base/ref_counted.h"
#include "host/win/live_view.h"
#include "host/win/new_window_request.h"

class LiveViewSet {
 public:
  LiveViewSet() = delete;

  // A reference to a view, dropped when this goes (main thread).
  class ViewRef {
   public:
    explicit ViewRef(LiveView* view) noexcept : view_(view) {}
    ViewRef(ViewRef&& other) noexcept : view_(std::exchange(other.view_, nullptr)) {}
    ViewRef(const ViewRef&) = delete;
    ViewRef& operator=(const ViewRef&) = delete;
    ViewRef& operator=(ViewRef&&) = delete;
    ~ViewRef() {
      if (view_) view_->DropReference();
    }
    [[nodiscard]] LiveView* get() const noexcept { return view_; }
    LiveView* operator->() const noexcept { return view_; }

   private:
    LiveView* view_;
  };

  struct ExitNotice {
    ViewRef view;
    bool close;
  };
  struct WindowRequest {
    ViewRef view;
    base::RefPtr<NewWindowRequest> request;
  };

  static void Add(LiveView* view);
  static void Remove(LiveView* view) noexcept;
  [[nodiscard]] static bool Contains(const LiveView* view) noexcept;

  // Control thread (or the watchdog): the view's one exit notice. The token to post, or 0 when
  // the view already has one or is not listed.
  [[nodiscard]] static std::uint32_t MarkExitNotice(LiveView* view, bool close);
  // Main thread: the notice under token, once, with a reference to its view.
  [[nodiscard]] static std::optional<ExitNotice> TakeExitNotice(std::uint32_t token);

  // Opener's control thread, before its timed send of 0x9401: the token to send.
  [[nodiscard]] static std::uint32_t MarkWindowRequest(LiveView* view,
                                                       base::RefPtr<NewWindowRequest> request);
  // Opener's control thread, after the send: forgets a request the main thread did not take.
  static void CancelWindowRequest(std::uint32_t token) noexcept;
  // Main thread: the request under token, once, with a reference to its opener.
  [[nodiscard]] static std::optional<WindowRequest> TakeWindowRequest(std::uint32_t token);
};

#endif  // TESSEL_HOST_WIN_LIVE_VIEW_SET_H_
