/*
 * Pure decisions for the pop-up filter: nothing is stored here. The caller supplies the gesture
 * state and the keyboard facts on every call.
 */
#include "interception/popup_rules.h"

namespace popup {
namespace {

constexpr unsigned kMouseMove = 0x200;
constexpr unsigned kLeftDown = 0x201;
constexpr unsigned kLeftUp = 0x202;
constexpr unsigned kMiddleUp = 0x208;

}  // namespace

std::optional<int> GestureAfterMouse(unsigned message, bool inside_view, bool on_plugin) noexcept {
  if (message == kMouseMove || message == kMiddleUp) return std::nullopt;
  if (message == kLeftDown || message == kLeftUp) {
    if (!inside_view) return std::nullopt;
    return on_plugin ? kPluginClickGesture : kClickGesture;
  }
  return kNoGesture;
}

bool BlockNewWindow3(const NewWindow3Request& request) noexcept {
  bool block = false;
  if ((request.flags & kNwmfUserInited) == 0 && request.has_url_context) {
    block = true;
    if ((request.flags & kNwmfFirst) != 0 && (request.flags & kNwmfUnloading) == 0 &&
        request.user_input_active) {
      block = false;
    }
  }
  // A filter_switch of 0 throws away the decision above. For example, with flags kNwmfUserInited
  // and no user input, block becomes true.
  if (request.filter_switch == 0) block = !request.user_input_active;
  // An HTML dialog is filtered even when block is false. Ctrl or a plug-in gesture lets either
  // kind through.
  if ((request.flags & kNwmfHtmlDialog) != 0 || block) {
    return !(request.ctrl_held || IsPluginGesture(request.gesture));
  }
  return false;
}

}  // namespace popup
