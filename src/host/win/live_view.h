// LiveView: what the main thread's window does with a view it is told about in a window message
// (0x9400: the view's control thread has ended). The view code implements it for each view and
// lists it in LiveViewSet for as long as the view exists.
#ifndef TESSEL_HOST_WIN_LIVE_VIEW_H_
#define TESSEL_HOST_WIN_LIVE_VIEW_H_

#include <cstdint>

class LiveView {
 public:
  // The view's routing id; MSG_ROUTING_NONE when it has none.
  [[nodiscard]] virtual std::int32_t GetRoutingId() const noexcept = 0;
  // Drops one reference to the view; the last one destroys it (and takes it out of the set).
  virtual void DropReference() = 0;

 protected:
  ~LiveView() = default;
};

#endif  // TESSEL_HOST_WIN_LIVE_VIEW_H_
