// The context menu: the new-tab item placed above Open in New Window with the program's text for
// the menu kind, Back and Forward enabled as the browser answers, and each command run by the
// window or passed to the control as the user's action, the popup flag set only around Open in
// New Window.
#include "hosting_window/context_menu.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/win/scoped_menu.h"
#include "embedding/win/x_wnd.h"
#include "hosting_window/c_browser_wnd.h"
#include "interception/c_adfilter.h"

namespace {

using context_menu::kOpenInNewTab;
using context_menu::kOpenInNewWindow;

class MenuTestWindow : public CBrowserWnd {
 public:
  MenuTestWindow() {
    XWnd::RegisterContainerClass();
    static_cast<void>(Create(RECT{0, 0, 200, 200}, L"menu test", WS_POPUP, nullptr, nullptr));
  }
  ~MenuTestWindow() override {
    if (const HWND window = hwnd()) ::DestroyWindow(window);
  }
  std::int32_t GetRoutingId() const noexcept override { return 9; }
  void OnBookmarkPage(std::wstring url, std::wstring title) override {
    bookmarks.push_back(url + L"|" + title);
  }
  bool QueryHistoryState(bool* back, bool* forward) override {
    *back = can_go_back;
    *forward = can_go_forward;
    return true;
  }
  std::vector<std::wstring> bookmarks;
  bool can_go_back = false;
  bool can_go_forward = true;
};

// The control's command target and window, recording what the menu asks of it.
class FakeTarget final : public IOleCommandTarget, public IOleWindow {
 public:
  explicit FakeTarget(MenuTestWindow& window) : window_(window) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleCommandTarget) {
      *out = static_cast<IOleCommandTarget*>(this);
    } else if (iid == IID_IOleWindow) {
      *out = static_cast<IOleWindow*>(this);
    }
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override { return E_NOTIMPL; }
  STDMETHODIMP Exec(const GUID* group, DWORD command, DWORD, VARIANT*, VARIANT*) override {
    // The menu's own calls to the control's shell view (encoding menu, extensions) are refused.
    if (group && group->Data1 == 0x000214d1) return E_NOTIMPL;
    executed.push_back(command);
    popup_flags.push_back(window_.popup_flag());
    gestures.push_back(CAdfilter::gesture());
    return S_OK;
  }
  STDMETHODIMP GetWindow(HWND* window) override {
    *window = window_.hwnd();
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  std::vector<DWORD> executed;
  std::vector<int> popup_flags;
  std::vector<int> gestures;

 private:
  MenuTestWindow& window_;
};

std::wstring ItemText(HMENU menu, UINT command) {
  wchar_t text[256] = {};
  ::GetMenuStringW(menu, command, text, 256, MF_BYCOMMAND);
  return text;
}

int PositionOf(HMENU menu, UINT command) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    if (::GetMenuItemID(menu, i) == command) return i;
  }
  return -1;
}

TEST(ContextMenuTest, TheNewTabItemGoesAboveOpenInNewWindow) {
  struct Case {
    const char* name;
    DWORD kind;
    bool has_new_window_item;
    const wchar_t* text;
  };
  const Case cases[] = {
      {"link menu", context_menu::kAnchorMenu, true,
       L"\u5728\u65b0\u6807\u7b7e\u4e2d\u6253\u5f00(&W)"},
      {"image menu", 1, true, L"\u5728\u65b0\u6807\u7b7e\u9875\u4e2d\u6253\u5f00\u94fe\u63a5(&W)"},
      {"text menu", 4, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const base::win::ScopedMenu menu(::CreatePopupMenu());
    ::AppendMenuW(menu.Get(), MF_STRING, 1, L"first");
    ::AppendMenuW(menu.Get(), MF_STRING, kOpenInNewTab, L"the control's own");
    if (c.has_new_window_item) ::AppendMenuW(menu.Get(), MF_STRING, kOpenInNewWindow, L"window");
    ::AppendMenuW(menu.Get(), MF_STRING, context_menu::kRemoved, L"removed");
    context_menu::AddNewTabItem(menu.Get(), c.kind);
    EXPECT_EQ(PositionOf(menu.Get(), context_menu::kRemoved), -1);
    if (c.has_new_window_item) {
      EXPECT_EQ(PositionOf(menu.Get(), kOpenInNewTab) + 1,
                PositionOf(menu.Get(), kOpenInNewWindow));
      EXPECT_EQ(ItemText(menu.Get(), kOpenInNewTab), c.text);
    } else {
      EXPECT_EQ(PositionOf(menu.Get(), kOpenInNewTab), -1);
    }
  }
}

TEST(ContextMenuTest, OnlyTheFirstDoubledSeparatorIsDeleted) {
  struct Case {
    const char* name;
    const char* layout;  // one letter an item: 's' a separator, 'i' a string item
    const char* expected;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"no pair", "isisi", "isisi"},
      {"a pair", "issi", "isi"},
      {"three in a row lose one", "isssi", "issi"},
      {"two pairs lose the first", "ississ", "isiss"},
      {"a leading pair", "ssi", "si"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const base::win::ScopedMenu menu(::CreatePopupMenu());
    UINT id = 100;
    for (const char* k = c.layout; *k != '\0'; ++k) {
      ::AppendMenuW(menu.Get(), *k == 's' ? MF_SEPARATOR : MF_STRING, id++, L"item");
    }
    context_menu::RemoveDoubledSeparator(menu.Get());
    std::string layout;
    for (int i = 0; i < ::GetMenuItemCount(menu.Get()); ++i) {
      MENUITEMINFOW item{};
      item.cbSize = sizeof(item);
      item.fMask = MIIM_FTYPE;
      ASSERT_TRUE(::GetMenuItemInfoW(menu.Get(), static_cast<UINT>(i), TRUE, &item));
      layout += (item.fType & MFT_SEPARATOR) ? 's' : 'i';
    }
    EXPECT_EQ(layout, c.expected);
  }
}

TEST(ContextMenuTest, CommandsRunByTheWindowOrByTheControl) {
  MenuTestWindow window;
  FakeTarget target(window);
  struct Case {
    const char* name;
    UINT command;
    DWORD executed;  // 0xFFFFFFFF: nothing reaches the control
    int popup_flag;
  };
  const Case cases[] = {
      {"new tab: Open in New Window without the popup flag", kOpenInNewTab, kOpenInNewWindow, 0},
      {"Open in New Window: with the popup flag", kOpenInNewWindow, kOpenInNewWindow, 1},
      {"dismissed: still the user's action", 0, 0, 0},
      {"an encoding", 3601, 3601, 0},
      {"favourites", context_menu::kAddFavorites, 0xFFFFFFFF, 0},
      {"back", context_menu::kGoBack, 0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    target.executed.clear();
    target.popup_flags.clear();
    target.gestures.clear();
    CAdfilter::ResetProcessState();
    context_menu::RunCommand(window, c.command, &target, nullptr);
    if (c.executed == 0xFFFFFFFF) {
      EXPECT_TRUE(target.executed.empty());
    } else {
      ASSERT_EQ(target.executed.size(), 1u);
      EXPECT_EQ(target.executed[0], c.executed);
      EXPECT_EQ(target.popup_flags[0], c.popup_flag);
      EXPECT_EQ(target.gestures[0], 1);
    }
    EXPECT_EQ(window.popup_flag(), 0) << "cleared after the command";
  }
  // The encoding command asked for an encoding report; favourites without a link sent nothing.
  MSG message;
  EXPECT_TRUE(::PeekMessageW(&message, window.hwnd(), CBrowserWnd::kMsgReadEncoding,
                             CBrowserWnd::kMsgReadEncoding, PM_REMOVE));
  ASSERT_EQ(window.bookmarks.size(), 1u);
  EXPECT_EQ(window.bookmarks[0], L"|");
}

// What a shown menu held while it was up.
struct ShownMenu {
  bool seen = false;
  std::wstring new_tab_text;
  int new_tab_position = -1;
  int new_window_position = -1;
  UINT back_state = 0;
  UINT forward_state = 0;
};

// The owner window's procedure while a menu is shown: the menu loop sends WM_ENTERIDLE once the
// menu is up and waits for the user (its WM_INITMENUPOPUP work done); the menu is read then and
// dismissed with Escape. A timer ends a menu that never gets there.
struct MenuWatch {
  ShownMenu shown;
  WNDPROC previous = nullptr;
};
MenuWatch* g_watch = nullptr;
constexpr UINT_PTR kGiveUpTimer = 0x7E57;

LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  MenuWatch& watch = *g_watch;
  if (message == WM_ENTERIDLE && wparam == MSGF_MENU && !watch.shown.seen) {
    const auto popup = reinterpret_cast<HWND>(lparam);
    const auto menu = reinterpret_cast<HMENU>(::SendMessageW(popup, 0x01E1, 0, 0));  // MN_GETHMENU
    if (menu) {
      watch.shown.new_tab_text = ItemText(menu, kOpenInNewTab);
      watch.shown.new_tab_position = PositionOf(menu, kOpenInNewTab);
      watch.shown.new_window_position = PositionOf(menu, kOpenInNewWindow);
      watch.shown.back_state = ::GetMenuState(menu, context_menu::kGoBack, MF_BYCOMMAND);
      watch.shown.forward_state = ::GetMenuState(menu, context_menu::kGoForward, MF_BYCOMMAND);
      watch.shown.seen = true;
      ::PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 1);
    }
  }
  if (message == WM_TIMER && wparam == kGiveUpTimer) {
    ::EndMenu();
    return 0;
  }
  return ::CallWindowProcW(watch.previous, window, message, wparam, lparam);
}

// Shows the real menu of kind from the control's resources on this thread, reads it once it is up
// and dismisses it.
ShownMenu ShowAndDismiss(MenuTestWindow& window, FakeTarget& target, DWORD kind, HRESULT* result) {
  MenuWatch watch;
  g_watch = &watch;
  watch.previous = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(window.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchProc)));
  ::SetTimer(window.hwnd(), kGiveUpTimer, 10000, nullptr);
  *result = window.ShowContextMenu(kind, POINT{20, 20}, static_cast<IOleCommandTarget*>(&target),
                                   nullptr);
  ::KillTimer(window.hwnd(), kGiveUpTimer);
  ::SetWindowLongPtrW(window.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watch.previous));
  g_watch = nullptr;
  return watch.shown;
}

TEST(ContextMenuTest, TheShownLinkMenuHasTheNewTabItem) {
  MenuTestWindow window;
  FakeTarget target(window);
  HRESULT result = E_FAIL;
  const ShownMenu shown = ShowAndDismiss(window, target, context_menu::kAnchorMenu, &result);
  ASSERT_EQ(result, S_OK);
  ASSERT_TRUE(shown.seen) << "no menu was shown";
  EXPECT_EQ(shown.new_tab_text, L"\u5728\u65b0\u6807\u7b7e\u4e2d\u6253\u5f00(&W)");
  EXPECT_EQ(shown.new_tab_position + 1, shown.new_window_position);
  // The dismissal still went to the control.
  ASSERT_EQ(target.executed.size(), 1u);
  EXPECT_EQ(target.executed[0], 0u);
}

TEST(ContextMenuTest, BackAndForwardAreEnabledAsTheBrowserAnswers) {
  MenuTestWindow window;
  FakeTarget target(window);
  for (const bool back : {false, true}) {
    SCOPED_TRACE(back ? "back only" : "forward only");
    window.can_go_back = back;
    window.can_go_forward = !back;
    HRESULT result = E_FAIL;
    const ShownMenu shown = ShowAndDismiss(window, target, 0, &result);  // the page's own menu
    ASSERT_EQ(result, S_OK);
    ASSERT_TRUE(shown.seen);
    ASSERT_NE(shown.back_state, static_cast<UINT>(-1));
    ASSERT_NE(shown.forward_state, static_cast<UINT>(-1));
    EXPECT_EQ((shown.back_state & MF_DISABLED) == 0, back);
    EXPECT_EQ((shown.forward_state & MF_DISABLED) == 0, !back);
  }
}

}  // namespace
