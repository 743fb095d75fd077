// The context menu a container shows over this control, seen from the control's window, which
// owns it while it is tracked: once the menu is up and waiting for the user its items are logged,
// and a test can choose one of them by keyboard, as a user would, or dismiss it. Control thread
// only.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_SHOWN_MENU_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_SHOWN_MENU_H_

#include <windows.h>

#include <optional>
#include <string>

namespace standin {

class ShownMenu {
 public:
  explicit ShownMenu(int control_id) noexcept : control_id_(control_id) {}

  // The owner's WM_ENTERIDLE (MSGF_MENU): the menu in this thread's popup window waits for the
  // user. Logs "ContextMenuShown" and one "MenuItem" per item, the first time only.
  void OnIdle(HWND popup);
  // The owner's WM_MENUSELECT: the highlight moved (the choice in progress steps on).
  void OnSelect(UINT item, UINT flags, HMENU menu);
  // The owner's WM_EXITMENULOOP: logs "ContextMenuClosed".
  void OnClosed();

  // Starts choosing the enabled item with this command: the highlight moves down item by item
  // until it is on it, then Enter. An error text when no menu is up or it has no such item.
  [[nodiscard]] std::optional<std::string> Choose(UINT command);
  // Escape; an error text when no menu is up.
  [[nodiscard]] std::optional<std::string> Dismiss();

 private:
  void Press(UINT key) const;

  int control_id_;
  HWND popup_ = nullptr;
  HMENU menu_ = nullptr;
  std::optional<UINT> wanted_;
  int steps_left_ = 0;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_SHOWN_MENU_H_
