// NewWindowRequest: one page's request for a new window, shared by the opener's control thread
// (which waits for the answer with a time-out) and the main thread (which creates the new view).
// Whoever comes second decides: the main thread delivers the new control's marshalled stream only
// while the opener still waits; an opener that gave up leaves the main thread to close the view
// it made, and the stream is released, not lost.
#ifndef TESSEL_HOST_NEW_WINDOW_REQUEST_H_
#define TESSEL_HOST_NEW_WINDOW_REQUEST_H_

#include <objidl.h>

#include <mutex>

#include "base/ref_counted.h"
#include "base/win/com_ptr.h"
#include "base/win/critical_section.h"

class NewWindowRequest : public base::RefCountedThreadSafe<NewWindowRequest> {
 public:
  explicit NewWindowRequest(bool popup) noexcept : popup_(popup) {}

  [[nodiscard]] bool popup() const noexcept { return popup_; }

  // Main thread: hands the stream over. False (and the stream is kept by the caller) when the
  // opener has stopped waiting.
  bool Deliver(base::win::ComPtr<IStream>& stream) {
    std::lock_guard guard(lock_);
    if (abandoned_) return false;
    stream_ = std::move(stream);
    delivered_ = true;
    return true;
  }

  // Opener's thread, after its wait: the delivered stream, or null; from now on nothing more is
  // delivered.
  [[nodiscard]] base::win::ComPtr<IStream> Finish() {
    std::lock_guard guard(lock_);
    abandoned_ = true;
    return std::move(stream_);
  }

 private:
  friend class base::RefCountedThreadSafe<NewWindowRequest>;
  ~NewWindowRequest() = default;

  const bool popup_;
  base::CriticalSection lock_;
  bool abandoned_ = false;             // under lock_
  bool delivered_ = false;             // under lock_
  base::win::ComPtr<IStream> stream_;  // under lock_
};

#endif  // TESSEL_HOST_NEW_WINDOW_REQUEST_H_
