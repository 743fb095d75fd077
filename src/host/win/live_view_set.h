// LiveViewSet: the views alive in this process, by the address that window messages carry for
// them (the view's widget part).
//
// The main thread's window "main" is a top-level window: any process on the desktop can find it
// and post it any number. A pointer taken from lParam is therefore used only when this set holds
// it; until then it is compared, never read through.
//
//   LiveViewSet::Add(widget_address, &live_view);    // when the view is constructed
//   LiveViewSet::Remove(widget_address);             // when it is destroyed
//   if (LiveView* view = LiveViewSet::Find(lparam)) ...
#ifndef TESSEL_HOST_WIN_LIVE_VIEW_SET_H_
#define TESSEL_HOST_WIN_LIVE_VIEW_SET_H_

#include <cstdint>

#include "host/win/live_view.h"

class LiveViewSet {
 public:
  LiveViewSet() = delete;

  static void Add(const void* address, LiveView* view);
  static void Remove(const void* address) noexcept;
  // The view listed under value, or null.
  [[nodiscard]] static LiveView* Find(std::uintptr_t value) noexcept;
};

#endif  // TESSEL_HOST_WIN_LIVE_VIEW_SET_H_
