// The control's context menu as the hosting window shows it: the control's own menu resource,
// extended by an item that opens a link in a new tab, with Back and Forward enabled as the
// browser answers, and the chosen command run by the window or passed to the control.
#ifndef TESSEL_HOSTING_WINDOW_CONTEXT_MENU_H_
#define TESSEL_HOSTING_WINDOW_CONTEXT_MENU_H_

#include <docobj.h>
#include <oaidl.h>
#include <windows.h>

class CBrowserWnd;

namespace context_menu {

// Menu resource and command identifiers of the control's menu.
inline constexpr UINT kMenuResource = 24641;    // IDR_BROWSE_CONTEXT_MENU
inline constexpr UINT kOpenInNewTab = 2435;     // the added item
inline constexpr UINT kOpenInNewWindow = 2137;  // IDM_FOLLOWLINKN
inline constexpr UINT kAddFavorites = 2261;
inline constexpr UINT kGoBack = 2282;
inline constexpr UINT kGoForward = 2283;
inline constexpr UINT kLanguage = 2292;    // the encoding submenu's item
inline constexpr UINT kAutoSelect = 3699;  // automatic encoding selection
inline constexpr UINT kRefresh = 6042;
inline constexpr UINT kRemoved = 9001;
inline constexpr DWORD kAnchorMenu = 5;  // CONTEXT_MENU_ANCHOR
// String resources of the added item: for a link, and for every other menu kind.
inline constexpr UINT kLinkItemText = 102;
inline constexpr UINT kOtherItemText = 103;

// Control thread: shows the menu of kind at a screen point and runs the chosen command.
// E_NOTIMPL (the control shows its standard menu) when the control's menu cannot be loaded.
HRESULT Show(CBrowserWnd& window, DWORD kind, POINT point, IUnknown* command_target,
             IDispatch* element);

// Runs the chosen command (0: the menu was dismissed): some by the window itself, the rest
// passed to the control as the user's action. Used by Show; exposed for tests.
void RunCommand(CBrowserWnd& window, UINT command, IOleCommandTarget* target, IDispatch* element);

// Inserts the new-tab item above Open in New Window (when the menu has it) with the text for
// kind; deletes the items the host does not offer. Used by Show; exposed for tests.
void AddNewTabItem(HMENU menu, DWORD kind);

// Deletes the first separator that directly follows another (at most one): the control's menu
// has such a pair with engine 8 on Windows 6.0 and 6.1. Used by Show; exposed for tests.
void RemoveDoubledSeparator(HMENU menu);

}  // namespace context_menu

#endif  // TESSEL_HOSTING_WINDOW_CONTEXT_MENU_H_
