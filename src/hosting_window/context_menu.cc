/*
 * Shows the control's own context menu, loaded from a system library and adjusted for the hosting
 * window, then carries out the chosen command. Show builds the menu: it lends the Language item
 * the control's encoding submenu, inserts the new-tab item and lets the control add its
 * extensions. While the menu is tracked, MenuWindowProc reads the shared g_tracked state and sets
 * item states as the popup opens. Afterwards the window procedure and the Language submenu are put
 * back before the loaded menu is destroyed, and RunCommand handles the chosen command itself or
 * passes it to the control's command target.
 */
#include "hosting_window/context_menu.h"

#include <docobj.h>

#include <array>
#include <memory>
#include <span>
#include <string>

#include "base/win/com_ptr.h"
#include "base/win/scoped_menu.h"
#include "base/win/scoped_module.h"
#include "base/win/scoped_reg_key.h"
#include "base/win/system_library.h"
#include "embedding/environment_flags.h"
#include "embedding/win/environment.h"
#include "hosting_window/c_browser_wnd.h"
#include "hosting_window/dom_links.h"
#include "interception/c_adfilter.h"

namespace context_menu {
namespace {

// CGID_ShellDocView and CGID_MSHTML (not in the import libraries).
constexpr GUID kShellDocView = {
    0x000214d1, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Command group under which RunCommand passes every command it does not handle itself to the
// control.
constexpr GUID kMshtml = {
    0xde4ba900, 0x59ca, 0x11cf, {0x95, 0x92, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr DWORD kGetMimeCharsetMenu = 27;  // SHDVID_GETMIMECSETMENU
constexpr DWORD kAddMenuExtensions = 53;   // SHDVID_ADDMENUEXTENSIONS
// After the control runs a command in this inclusive range, RunCommand posts kMsgReadEncoding to
// the window.
constexpr UINT kFirstEncodingCommand = 3600;
constexpr UINT kLastEncodingCommand = 3699;

// The menu being tracked (one at a time: tracking is modal for the user). Control threads only;
// the window procedure below reads it while the menu is up.
struct TrackedMenu {
  HMENU submenu = nullptr;
  HWND control_window = nullptr;
  WNDPROC previous_proc = nullptr;
  CBrowserWnd* window = nullptr;
};
// Show fills this just before tracking and resets it to empty right after, because MenuWindowProc
// gets no other way to reach the menu and the window.
TrackedMenu g_tracked;

bool HasItem(HMENU menu, UINT command) {
  // GetMenuState returns -1 when no item has the command, so any other value means the item
  // exists.
  return ::GetMenuState(menu, command, MF_BYCOMMAND) != static_cast<UINT>(-1);
}

std::wstring LoadText(UINT id) {
  std::array<wchar_t, 2056> text{};
  const int length =
      ::LoadStringW(::GetModuleHandleW(nullptr), id, text.data(), static_cast<int>(text.size()));
  // A missing string makes LoadStringW return 0, which gives empty text; a longer string is cut to
  // the buffer.
  return std::wstring(text.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
}

// "AutoDetect" under the user's International key (Windows 2000 keeps it there) or its Scripts\26
// key; 1 when it cannot be read.
DWORD AutoDetectEncoding() {
  const wchar_t* const key_name =
      embedding::Environment().windows_2000
          ? L"Software\\Microsoft\\Internet Explorer\\International"
          : L"Software\\Microsoft\\Internet Explorer\\International\\Scripts\\26";
  HKEY raw = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, key_name, 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) {
    // A missing key or a value that is not a DWORD counts as 1, so Show checks Auto-Select.
    return 1;
  }
  const base::win::ScopedRegKey key(raw);
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = 0;
  if (::RegQueryValueExW(key.Get(), L"AutoDetect", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS ||
      type != REG_DWORD) {
    return 1;
  }
  return value;
}

LRESULT CALLBACK MenuWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const WNDPROC previous = g_tracked.previous_proc;
  // Only the opening of the tracked submenu is changed. Every other message passes through
  // unchanged, and so does every message when no previous procedure was saved.
  if (message != WM_INITMENUPOPUP || reinterpret_cast<HMENU>(wparam) != g_tracked.submenu ||
      !previous) {
    return previous ? ::CallWindowProcW(previous, hwnd, message, wparam, lparam)
                    : ::DefWindowProcW(hwnd, message, wparam, lparam);
  }
  // The previous procedure runs first so that the control sets its own item states, which the
  // lines below then override.
  const LRESULT result = ::CallWindowProcW(previous, hwnd, message, wparam, lparam);
  HMENU const menu = g_tracked.submenu;
  const UINT follow = ::GetMenuState(menu, kOpenInNewWindow, MF_BYCOMMAND);
  // The new-tab item is enabled only when the new-window item exists and is enabled; otherwise it
  // keeps its current state.
  if (follow != static_cast<UINT>(-1) && !(follow & (MF_DISABLED | MF_GRAYED))) {
    ::EnableMenuItem(menu, kOpenInNewTab, MF_BYCOMMAND | MF_ENABLED);
  }
  bool back = false;
  bool forward = false;
  // Back and forward stay disabled when the history cannot be read, and also when no window is
  // set.
  if (g_tracked.window && !g_tracked.window->QueryHistoryState(&back, &forward)) {
    back = forward = false;
  }
  ::EnableMenuItem(menu, kGoBack, MF_BYCOMMAND | (back ? MF_ENABLED : MF_DISABLED));
  ::EnableMenuItem(menu, kGoForward, MF_BYCOMMAND | (forward ? MF_ENABLED : MF_DISABLED));
  return result;
}

// The encoding submenu the control builds, as the submenu of the Language item; the item's own
// submenu is kept to be put back.
struct EncodingMenu {
  HMENU encoding = nullptr;
  HMENU replaced = nullptr;
};

EncodingMenu AttachEncodingMenu(HMENU menu, IOleCommandTarget* target) {
  EncodingMenu result;
  if (!target) return result;
  VARIANT out;
  ::VariantInit(&out);
  if (FAILED(target->Exec(&kShellDocView, kGetMimeCharsetMenu, 0, nullptr, &out))) return result;
  // The control may return the handle as either a pointer-sized or a 32-bit integer.
  if (V_VT(&out) == VT_INT_PTR) {
    result.encoding = reinterpret_cast<HMENU>(V_INT_PTR(&out));
  } else if (V_VT(&out) == VT_I4) {
    result.encoding = reinterpret_cast<HMENU>(static_cast<std::intptr_t>(V_I4(&out)));
  }
  ::VariantClear(&out);
  // Anything that is not a live menu leaves the Language item untouched.
  if (!result.encoding || !::IsMenu(result.encoding)) return {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_SUBMENU;
  // The Language item is matched by command (FALSE), and its current submenu is remembered so that
  // DetachEncodingMenu can put it back.
  if (::GetMenuItemInfoW(menu, kLanguage, FALSE, &info)) result.replaced = info.hSubMenu;
  info.hSubMenu = result.encoding;
  if (!::SetMenuItemInfoW(menu, kLanguage, FALSE, &info)) result.replaced = nullptr;
  return result;
}

// Show calls this before destroying the loaded menu. Destroying that menu then takes the original
// submenu with it, and the encoding menu is destroyed only here.
void DetachEncodingMenu(HMENU menu, const EncodingMenu& encoding) {
  if (!encoding.encoding) return;
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_SUBMENU;
  info.hSubMenu = encoding.replaced;
  ::SetMenuItemInfoW(menu, kLanguage, FALSE, &info);
  ::DestroyMenu(encoding.encoding);
}

void AddToFavorites(CBrowserWnd& window, IDispatch* element) {
  std::wstring url;
  std::wstring text;
  // For an element without a link, or a link with no usable address, the URL and the text both
  // reach OnBookmarkPage empty.
  if (const base::win::ComPtr<IHTMLElement> anchor = dom_links::FindAnchor(element)) {
    if (dom_links::GetLinkUrl(*anchor.Get(), &url) != dom_links::LinkTarget::kNone &&
        !url.empty()) {
      static_cast<void>(dom_links::GetLinkText(*anchor.Get(), &text));
    } else {
      url.clear();
    }
  }
  window.OnBookmarkPage(std::move(url), std::move(text));
}

}  // namespace

void RunCommand(CBrowserWnd& window, UINT command, IOleCommandTarget* target, IDispatch* element) {
  switch (command) {
    case kAddFavorites:
      AddToFavorites(window, element);
      return;
    case kGoBack:
    case kGoForward:
      if (const HWND parent = window.parent_window()) {
        ::PostMessageW(parent, WM_APPCOMMAND, 0, command == kGoBack ? 0x10000 : 0x20000);
      }
      return;
    case kRefresh:
      window.OnBeforeRefresh();
      if (IWebBrowser2* browser = window.browser()) static_cast<void>(browser->Refresh());
      return;
    default:
      break;
  }
  // Everything else, a dismissed menu included, goes to the control as the user's action.
  CAdfilter::SetGesture(1);
  // New tab is executed as the new-window command. The popup flag is set only for a real
  // new-window choice, and it is cleared after Exec either way.
  const UINT executed = command == kOpenInNewTab ? kOpenInNewWindow : command;
  if (command == kOpenInNewWindow) window.set_popup_flag(1);
  if (target) static_cast<void>(target->Exec(&kMshtml, executed, 0, nullptr, nullptr));
  window.set_popup_flag(0);
  if (command >= kFirstEncodingCommand && command <= kLastEncodingCommand) {
    if (const HWND hwnd = window.hwnd()) {
      ::PostMessageW(hwnd, CBrowserWnd::kMsgReadEncoding, 0, 0);
    }
  }
}

// Removes any existing new-tab item and the kRemoved item. Then, only when the menu has the
// new-window item, inserts the new-tab item before it, with the link text for anchor menus and the
// other text for every other kind.
void AddNewTabItem(HMENU menu, DWORD kind) {
  ::DeleteMenu(menu, kOpenInNewTab, MF_BYCOMMAND);
  ::DeleteMenu(menu, kRemoved, MF_BYCOMMAND);
  if (!HasItem(menu, kOpenInNewWindow)) return;
  const std::wstring text = LoadText(kind == kAnchorMenu ? kLinkItemText : kOtherItemText);
  ::InsertMenuW(menu, kOpenInNewWindow, MF_BYCOMMAND | MF_STRING, kOpenInNewTab, text.c_str());
}

void RemoveDoubledSeparator(HMENU menu) {
  const int count = ::GetMenuItemCount(menu);
  if (count <= 1) return;
  // One flag per position, true when that item is a separator; an item that cannot be read counts
  // as not a separator.
  const auto separators = std::make_unique<bool[]>(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_FTYPE;
    separators[static_cast<std::size_t>(i)] =
        ::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item) &&
        (item.fType & MFT_SEPARATOR) != 0;
  }
  const auto doubled = embedding::FindDoubledSeparator(
      std::span<const bool>(separators.get(), static_cast<std::size_t>(count)));
  // The returned index is a menu position, since the menu has not changed since the flags were
  // read.
  if (doubled) ::DeleteMenu(menu, static_cast<UINT>(*doubled), MF_BYPOSITION);
}

HRESULT Show(CBrowserWnd& window, DWORD kind, POINT point, IUnknown* command_target,
             IDispatch* element) {
  base::win::ComPtr<IOleCommandTarget> target;
  base::win::ComPtr<IOleWindow> ole_window;
  if (command_target) {
    target = base::win::ComPtr<IUnknown>(command_target).As<IOleCommandTarget>();
    ole_window = base::win::ComPtr<IUnknown>(command_target).As<IOleWindow>();
  }
  HWND control_window = nullptr;
  if (ole_window) static_cast<void>(ole_window->GetWindow(&control_window));

  // The control's menu resource, from the system folder only.
  base::win::ScopedModule library = base::win::LoadSystemLibrary(L"SHDOCLC.DLL");
  // Each library is looked for in the system folder only; if neither loads, there is no menu to
  // show.
  if (!library) library = base::win::LoadSystemLibrary(L"ieframe.dll");
  if (!library) return E_NOTIMPL;
  base::win::ScopedMenu loaded(::LoadMenuW(library.Get(), MAKEINTRESOURCEW(kMenuResource)));
  if (!loaded) return E_NOTIMPL;
  // The kind picks the submenu by position, so a kind past the last submenu gets null and
  // E_NOTIMPL.
  HMENU const menu = ::GetSubMenu(loaded.Get(), static_cast<int>(kind));
  if (!menu) return E_NOTIMPL;

  const EncodingMenu encoding = AttachEncodingMenu(menu, target.Get());
  ::CheckMenuItem(menu, kAutoSelect,
                  MF_BYCOMMAND | (AutoDetectEncoding() != 0 ? MF_CHECKED : MF_UNCHECKED));
  AddNewTabItem(menu, kind);
  if (target) {
    VARIANT in;
    ::VariantInit(&in);
    V_VT(&in) = VT_INT_PTR;
    V_INT_PTR(&in) = reinterpret_cast<INT_PTR>(menu);
    VARIANT out;
    ::VariantInit(&out);
    V_VT(&out) = VT_I4;
    V_I4(&out) = static_cast<LONG>(kind);
    // Asks the control to add its menu extensions: in carries the menu handle and out carries the
    // menu kind.
    static_cast<void>(target->Exec(&kShellDocView, kAddMenuExtensions, 0, &in, &out));
    ::VariantClear(&out);
  }

  if (embedding::RemovesDoubledSeparator(embedding::Environment())) RemoveDoubledSeparator(menu);

  g_tracked = TrackedMenu{menu, control_window, nullptr, &window};
  // The control window owns the popup, so it receives WM_INITMENUPOPUP; subclassing it routes that
  // message through MenuWindowProc.
  if (control_window) {
    g_tracked.previous_proc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        control_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MenuWindowProc)));
  }
  // With TPM_RETURNCMD the chosen command is returned instead of posted as WM_COMMAND, and 0 is
  // returned when the menu is dismissed.
  const UINT command =
      static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0,
                                         control_window ? control_window : window.hwnd(), nullptr));
  // The previous procedure is restored only when one was saved, and before g_tracked is cleared.
  if (control_window && g_tracked.previous_proc) {
    ::SetWindowLongPtrW(control_window, GWLP_WNDPROC,
                        reinterpret_cast<LONG_PTR>(g_tracked.previous_proc));
  }
  g_tracked = TrackedMenu{};
  DetachEncodingMenu(menu, encoding);
  loaded.Reset();

  // This runs after the menu is destroyed, and a dismissed menu's 0 still reaches the control's
  // target.
  RunCommand(window, command, target.Get(), element);
  return S_OK;
}

}  // namespace context_menu
