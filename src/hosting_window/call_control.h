// Calls into the control may throw (a C++ exception from an in-process server); they are caught
// where they are made and the call counts as failed.
#ifndef TESSEL_HOSTING_WINDOW_CALL_CONTROL_H_
#define TESSEL_HOSTING_WINDOW_CALL_CONTROL_H_

namespace hosting_window {

// Runs call (returning bool, true for success); false when it throws.
template <class F>
bool CallControl(F&& call) noexcept {
  try {
    return call();
  } catch (...) {
    return false;
  }
}

}  // namespace hosting_window

#endif  // TESSEL_HOSTING_WINDOW_CALL_CONTROL_H_
