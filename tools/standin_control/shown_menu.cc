/*
 * Follows a context menu tracked on the control's thread through its owner's menu messages. OnIdle
 * captures the popup and its menu handle once and logs the items. Choose and Dismiss post keys to
 * the popup, and OnSelect steps a pending choice forward on each highlight change until the wanted
 * command is highlighted, then presses Enter. OnClosed clears the popup, menu and pending choice,
 * so the next menu is captured afresh.
 */
#include "shown_menu.h"

#include <array>
#include <string_view>

#include "call_log.h"

namespace standin {
namespace {

constexpr UINT kGetMenuHandle = 0x01E1;  // MN_GETHMENU

struct Item {
  UINT id = 0;
  UINT type = 0;
  UINT state = 0;
  bool submenu = false;
  std::wstring text;
};

// Separators keep empty text, and a failed read gives nullopt, which OnIdle skips. The buffer
// takes at most 255 characters plus the terminator.
std::optional<Item> ReadItem(HMENU menu, int position) {
  std::array<wchar_t, 256> text{};
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
  info.dwTypeData = text.data();
  info.cch = static_cast<UINT>(text.size() - 1);
  if (!::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) return std::nullopt;
  Item item;
  item.id = info.wID;
  item.type = info.fType;
  item.state = info.fState;
  item.submenu = info.hSubMenu != nullptr;
  if (!(info.fType & MFT_SEPARATOR)) item.text.assign(text.data());
  return item;
}

// Only a window of this thread whose class name is the menu class #32768 counts; popups of other
// threads or classes are ignored.
bool IsOwnPopup(HWND popup) {
  if (!popup || ::GetWindowThreadProcessId(popup, nullptr) != ::GetCurrentThreadId()) return false;
  std::array<wchar_t, 16> name{};
  const int length = ::GetClassNameW(popup, name.data(), static_cast<int>(name.size()));
  return std::wstring_view(name.data(), length > 0 ? static_cast<std::size_t>(length) : 0) ==
         L"#32768";
}

}  // namespace

void ShownMenu::OnIdle(HWND popup) {
  // Once popup_ is set, repeated WM_ENTERIDLE messages for the same menu log nothing.
  if (popup_ || !IsOwnPopup(popup)) return;
  const auto menu = reinterpret_cast<HMENU>(::SendMessageW(popup, kGetMenuHandle, 0, 0));
  if (!menu || !::IsMenu(menu)) return;
  popup_ = popup;
  menu_ = menu;
  const int count = ::GetMenuItemCount(menu);
  LogNote(control_id_, "ContextMenuShown", LogFields().Add("items", count));
  for (int position = 0; position < count; ++position) {
    const std::optional<Item> item = ReadItem(menu, position);
    if (!item) continue;
    LogFields fields;
    fields.Add("position", position);
    if (item->type & MFT_SEPARATOR) {
      fields.AddBool("separator", true);
    } else {
      // Disabled and grayed both count as not enabled.
      fields.Add("id", item->id)
          .Add("text", item->text)
          .AddBool("enabled", (item->state & (MFS_DISABLED | MFS_GRAYED)) == 0)
          .AddBool("checked", (item->state & MFS_CHECKED) != 0)
          .AddBool("submenu", item->submenu);
    }
    LogNote(control_id_, "MenuItem", std::move(fields));
  }
}

void ShownMenu::OnSelect(UINT item, UINT flags, HMENU menu) {
  // Highlight changes with no pending choice, or in a submenu, are ignored.
  if (!wanted_ || !menu_ || menu != menu_) return;
  // MF_POPUP rules out a submenu item that carries the wanted number.
  if (!(flags & MF_POPUP) && item == *wanted_) {
    wanted_.reset();
    Press(VK_RETURN);
    return;
  }
  // Worked: five items give steps_left_ 6. Five wrong highlights bring it to 1, each pressing
  // Down, and the sixth wrong highlight reaches 0 and logs the failure.
  if (--steps_left_ > 0) {
    Press(VK_DOWN);
    return;
  }
  LogNote(control_id_, "MenuChoiceFailed", LogFields().Add("id", *wanted_));
  wanted_.reset();
}

void ShownMenu::OnClosed() {
  if (!popup_) return;
  LogNote(control_id_, "ContextMenuClosed");
  popup_ = nullptr;
  menu_ = nullptr;
  wanted_.reset();
}

std::optional<std::string> ShownMenu::Choose(UINT command) {
  if (!popup_ || !::IsWindow(popup_)) return "no menu is up";
  const UINT state = ::GetMenuState(menu_, command, MF_BYCOMMAND);
  // GetMenuState returns -1 when the menu has no item with this command.
  if (state == static_cast<UINT>(-1)) return "the menu has no item " + std::to_string(command);
  if (state & (MF_DISABLED | MF_GRAYED)) return "item " + std::to_string(command) + " is disabled";
  wanted_ = command;
  // Each press lands on the next item that is not a separator; the menu's length bounds them.
  steps_left_ = ::GetMenuItemCount(menu_) + 1;
  Press(VK_DOWN);
  return std::nullopt;
}

std::optional<std::string> ShownMenu::Dismiss() {
  if (!popup_ || !::IsWindow(popup_)) return "no menu is up";
  wanted_.reset();
  Press(VK_ESCAPE);
  return std::nullopt;
}

void ShownMenu::Press(UINT key) const {
  // The menu's loop reads every key message of its thread, whatever window it is posted to.
  ::PostMessageW(popup_, WM_KEYDOWN, key, 1);
  ::PostMessageW(popup_, WM_KEYUP, key, 0xC0000001);
}

}  // namespace standin
