// LiveView: what the main thread's window does with a view it is told about in a window message
// (0x9400: the view's control thread has ended; 0x9401: the view's page opens a window). The view
// code implements it for each view and lists it in LiveViewSet for as long as the view exists.
#ifndef TESSEL_HOST_WIN_LIVE_VIEW_H_
#define TESSEL_HOST_WIN_LIVE_VIEW_H_

#include <cstdint>

class LiveView {
 public:
  // The view's routing id; MSG_ROUTING_NONE when it has none.
  [[nodiscard]] virtual std::int32_t GetRoutingId() const noexcept = 0;
  // Main thread: one reference more / less; the last one destroys the view (and takes it out of
  // the set).
  virtual void AddReference() = 0;
  virtual void DropReference() = 0;
  // Main thread: the view's control thread has ended (close: without the browser asking, as when
  // the page closed itself). Called once, before the route's reference is dropped.
  virtual void OnControlThreadEnded(bool close) = 0;

 protected:
  ~LiveView() = default;
};

#endif  // TESSEL_HOST_WIN_LIVE_VIEW_H_
