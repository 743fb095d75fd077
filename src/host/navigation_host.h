// What a view's navigation code asks of its view (the hosting window's current address and the
// messages to the browser). Called with the view's navigation lock held, so each call must not
// wait on another thread that may want that lock: sending to the browser is asynchronous, and
// requests to the control are posted.
#ifndef TESSEL_HOST_NAVIGATION_HOST_H_
#define TESSEL_HOST_NAVIGATION_HOST_H_

#include <cstdint>
#include <string>

class NavigationHost {
 public:
  virtual ~NavigationHost() = default;

  // The hosting window's current address (empty when none), and a new one.
  [[nodiscard]] virtual std::string CurrentAddress() = 0;
  virtual void SetCurrentAddress(const std::string& url) = 0;

  // ViewHostMsg_FrameNavigate and then ViewHostMsg_UpdateState for page_id.
  virtual void SendFrameNavigate(const std::string& url, std::int32_t page_id,
                                 std::int32_t transition) = 0;
  virtual void SendDidStartLoading() = 0;
  // ViewHostMsg_UpdateTitle with the hosting window's display text.
  virtual void SendDisplayTextAsTitle(std::int32_t page_id) = 0;

  // One step of the control's travel log, posted to the control thread.
  virtual void PostGoBack() = 0;
  virtual void PostGoForward() = 0;
};

#endif  // TESSEL_HOST_NAVIGATION_HOST_H_
