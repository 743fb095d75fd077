/*
 * Screens the web control's events before the sink sees them, cancelling new windows that the
 * popup rules find no user action for. Two process-wide atomics carry the state: the gesture, set
 * by TrackGesture from mouse messages and by SetGesture, and cleared by most other events; and
 * whether NewWindow3 has ever arrived, which changes how NewWindow and NewWindow2 are judged. A
 * cancel writes VARIANT_TRUE through the event's by-reference Cancel argument.
 */
#include "interception/c_adfilter.h"

#include <exdisp.h>
#include <exdispid.h>

#include <atomic>

#include "base/win/dispatch_arguments.h"
#include "base/win/ordinal_text.h"
#include "interception/popup_rules.h"

namespace {

using base::win::DispatchArgument;

// Shared by all views of the process, for the life of the process.
std::atomic<int> g_gesture{popup::kNoGesture};
// Set by the first NewWindow3 and cleared only by ResetProcessState.
std::atomic<bool> g_new_window3_seen{false};

// Class name of the plugin window, compared without regard to case.
constexpr wchar_t kPluginWindowClass[] = L"MacromediaFlashPlayerActiveX";

// GetKeyState sets the high bit, so the value is negative, while the key is down in this thread's
// input state.
bool Held(int key) noexcept { return ::GetKeyState(key) < 0; }

bool Cancel(VARIANT* cancel) noexcept {
  // Returns true even when the argument was missing or had the wrong type, so the event still
  // counts as consumed.
  if (cancel && V_BOOLREF(cancel)) *V_BOOLREF(cancel) = VARIANT_TRUE;
  return true;
}

}  // namespace

int CAdfilter::UserInputActive() noexcept {
  // Any held key gives 1 whatever the gesture state; otherwise the stored gesture is returned as
  // it is.
  if (Held(VK_SHIFT) || Held(VK_RETURN) || Held(VK_SPACE) || Held(VK_CONTROL)) return 1;
  return g_gesture.load();
}

void CAdfilter::SetGesture(int state) noexcept { g_gesture.store(state); }
int CAdfilter::gesture() noexcept { return g_gesture.load(); }
bool CAdfilter::new_window3_seen() noexcept { return g_new_window3_seen.load(); }

void CAdfilter::ResetProcessState() noexcept {
  g_gesture.store(popup::kNoGesture);
  g_new_window3_seen.store(false);
}

void CAdfilter::TrackGesture(const MSG& message, HWND host) noexcept {
  // Non-mouse messages leave the gesture state untouched.
  if (message.message < WM_MOUSEFIRST || message.message > WM_MOUSELAST) return;
  bool inside = false;
  bool plugin = false;
  // Only left-button down and up can count as inside; every other mouse message reaches
  // GestureAfterMouse with both flags false.
  if (message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONUP) {
    inside = message.hwnd == host ||
             (host && ::IsWindow(host) && message.hwnd && ::IsChild(host, message.hwnd));
    wchar_t class_name[64] = {};
    plugin = inside && ::GetClassNameW(message.hwnd, class_name, 64) > 0 &&
             base::win::EqualsNoCase(class_name, kPluginWindowClass);
  }
  // No value means the message leaves the gesture as it was.
  if (const std::optional<int> state = popup::GestureAfterMouse(message.message, inside, plugin)) {
    g_gesture.store(*state);
  }
}

bool CAdfilter::FilterEvent(DISPID id, DISPPARAMS* params) noexcept {
  if (!params) return false;
  switch (id) {
    case DISPID_BEFORENAVIGATE:
    case DISPID_NAVIGATECOMPLETE:
    case DISPID_STATUSTEXTCHANGE:
    case DISPID_DOWNLOADCOMPLETE:
    case DISPID_COMMANDSTATECHANGE:
    case DISPID_PROGRESSCHANGE:
    case DISPID_PROPERTYCHANGE:
    case DISPID_TITLECHANGE:
    case DISPID_BEFORENAVIGATE2:
    case DISPID_NAVIGATECOMPLETE2:
      return false;
    case DISPID_DOWNLOADBEGIN:
      // Only gesture state 2 is cleared here; other states survive a download start.
      if (g_gesture.load() == 2) g_gesture.store(popup::kNoGesture);
      return false;
    case DISPID_NEWWINDOW:
      // NewWindow(URL, Flags, TargetFrameName, PostData, Headers, Processed)
      return FilterNewWindow2(*params, 6, 5);
    case DISPID_NEWWINDOW2:
      // NewWindow2(ppDisp, Cancel)
      return FilterNewWindow2(*params, 2, 1);
    case DISPID_NEWWINDOW3:
      return FilterNewWindow3(*params);
    default:
      // OnQuit and every other event: the user's action is used up.
      g_gesture.store(popup::kNoGesture);
      return false;
  }
}

bool CAdfilter::FilterNewWindow2(DISPPARAMS& params, UINT count, UINT cancel_index) noexcept {
  const bool user = UserInputActive() != 0;
  // An allowed window uses up the gesture, so the same click cannot explain a second window.
  if (!popup::BlockNewWindow2(g_new_window3_seen.load(), user)) {
    g_gesture.store(popup::kNoGesture);
    return false;
  }
  return Cancel(DispatchArgument(params, count, cancel_index, VT_BYREF | VT_BOOL));
}

bool CAdfilter::FilterNewWindow3(DISPPARAMS& params) noexcept {
  // NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
  g_new_window3_seen.store(true);
  VARIANT* const cancel = DispatchArgument(params, 5, 1, VT_BYREF | VT_BOOL);
  VARIANT* flags = DispatchArgument(params, 5, 2, VT_UI4);
  // An I4 flags value is reinterpreted bit for bit; with neither type present the flags are 0.
  if (!flags) flags = DispatchArgument(params, 5, 2, VT_I4);
  VARIANT* const context = DispatchArgument(params, 5, 3, VT_BSTR);
  popup::NewWindow3Request request;
  request.flags =
      flags ? (V_VT(flags) == VT_UI4 ? V_UI4(flags) : static_cast<std::uint32_t>(V_I4(flags))) : 0;
  // A null or zero-length context counts as none.
  request.has_url_context = context && V_BSTR(context) && ::SysStringLen(V_BSTR(context)) > 0;
  request.user_input_active = UserInputActive() != 0;
  request.ctrl_held = Held(VK_CONTROL);
  request.gesture = g_gesture.load();
  request.filter_switch = switch_;
  // Unlike the NewWindow2 path, an allowed window here leaves the gesture state in place.
  if (!popup::BlockNewWindow3(request)) return false;
  return Cancel(cancel);
}
