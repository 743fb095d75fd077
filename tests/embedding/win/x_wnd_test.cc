// Windows of class "Container" bound to their objects through per-window thunks. The program also
// runs as its own helper: "--post <window> <message> <wParam> <lParam> ..." posts from another
// process, as any process on the desktop may.
#include "embedding/win/x_wnd.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/win/critical_section.h"
#include "base/win/launch_process.h"

namespace {

// The handler stores wParam in index and returns the object's own address, so a SendMessageW
// caller can tell which object the window is bound to.
constexpr UINT kIndexMessage = WM_APP + 1;  // wParam: a number the window keeps
// wParam 0, lParam: the address of a window of this process that the handler should touch (like
// the opener pointer of a new-window request).
constexpr UINT kTouchMessage = WM_APP + 2;
// Sent last in the cross-process test. Because earlier posts arrive first, done being set means
// every earlier post has been handled.
constexpr UINT kDoneMessage = WM_APP + 3;

// One record per message that reached RecordingWindow::WindowProc, kept in arrival order.
struct Received {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// Records every message it receives and counts what it handled: touches of other windows, pointers
// it ignored, and OnBeforeRefresh calls. Anything it does not handle goes to XWnd::WindowProc.
class RecordingWindow : public XWnd {
 public:
  // The record is taken before the switch, so messages passed on to the base class, WM_NCCREATE
  // and WM_NCDESTROY included, are all in received.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override {
    received.push_back({window, message, wparam, lparam});
    switch (message) {
      case WM_CREATE:
        // Returning -1 from WM_CREATE makes CreateWindowExW destroy the new window and return
        // null. AFailedCreationLeavesNothingBehind relies on this.
        return fail_create ? -1 : 0;
      case kIndexMessage:
        index = static_cast<int>(wparam);
        return reinterpret_cast<LRESULT>(this);
      case kTouchMessage:
        // lParam is an integer that another process may have chosen. The tests expect null for
        // anything but a live RecordingWindow's exact address, so only that address is ever
        // dereferenced.
        if (RecordingWindow* target =
                XWnd::FromLivePointer<RecordingWindow>(static_cast<std::uintptr_t>(lparam))) {
          ++target->touched;
        } else {
          ++ignored;
        }
        return 0;
      case kDoneMessage:
        done = true;
        return 0;
      default:
        return XWnd::WindowProc(window, message, wparam, lparam);
    }
  }
  // Counted so TheTwoPrivateMessagesActOnlyWithTheirExactParameters can check it runs once, and
  // only for the exact parameter pair.
  void OnBeforeRefresh() noexcept override { ++before_refresh; }

  [[nodiscard]] bool Saw(UINT message) const {
    for (const Received& r : received) {
      if (r.message == message) return true;
    }
    return false;
  }

  // Never trimmed by the class; tests clear it by hand before the messages they want to inspect.
  std::vector<Received> received;
  bool fail_create = false;
  int index = -1;
  int touched = 0;
  int ignored = 0;
  int before_refresh = 0;
  bool done = false;
};

// A live window object of another type.
class OtherWindow : public XWnd {};

// 200 by 100. The styles used in these tests add no frame, so the client area is expected to have
// exactly this size.
constexpr RECT kPopupRect = {10, 20, 210, 120};

// The buffer holds 64 characters, and longer names are cut off; that is enough to compare against
// "Container".
std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

// The binding must exist before the first message. The first message may be WM_GETMINMAXINFO or
// WM_NCCREATE, and every recorded message must carry the same handle that Create returns.
TEST(XWndTest, TheFirstMessageAlreadyReachesTheObject) {
  RecordingWindow parent;
  ASSERT_NE(parent.Create(kPopupRect, L"parent", WS_POPUP, nullptr, nullptr), nullptr);
  struct Case {
    const char* name;
    DWORD style;
    HWND parent;
    RECT rect;
  };
  const Case cases[] = {
      {"pop-up without parent", WS_POPUP, nullptr, kPopupRect},
      {"child", WS_CHILD, parent.hwnd(), RECT{5, 6, 55, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWindow window;
    const HWND hwnd = window.Create(c.rect, L"main", c.style, c.parent, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(window.hwnd(), hwnd);
    EXPECT_EQ(window.creating_thread_id(), ::GetCurrentThreadId());
    ASSERT_FALSE(window.received.empty());
    const UINT first = window.received.front().message;
    EXPECT_TRUE(first == WM_GETMINMAXINFO || first == WM_NCCREATE) << first;
    EXPECT_TRUE(window.Saw(WM_NCCREATE));
    EXPECT_TRUE(window.Saw(WM_CREATE));
    for (const Received& r : window.received) EXPECT_EQ(r.window, hwnd);

    EXPECT_EQ(ClassName(hwnd), L"Container");
    // Create adds WS_EX_NOPARENTNOTIFY even though none of the styles passed here contain it.
    EXPECT_TRUE(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY);
    wchar_t text[16] = {};
    ::GetWindowTextW(hwnd, text, 16);
    EXPECT_STREQ(text, L"main");
    RECT client = {};
    ::GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, c.rect.right - c.rect.left);
    EXPECT_EQ(client.bottom, c.rect.bottom - c.rect.top);
    EXPECT_EQ(XWnd::FromLivePointer(reinterpret_cast<std::uintptr_t>(&window)), &window);
    // The window's procedure is its own code, never writable while it can run.
    const LONG_PTR procedure = ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    // A window procedure different from the class procedure shows that the per-window thunk was
    // installed.
    EXPECT_NE(procedure, static_cast<LONG_PTR>(::GetClassLongPtrW(hwnd, GCLP_WNDPROC)));
    MEMORY_BASIC_INFORMATION memory = {};
    ASSERT_NE(::VirtualQuery(reinterpret_cast<void*>(procedure), &memory, sizeof(memory)), 0u);
    EXPECT_EQ(memory.Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));

    ASSERT_TRUE(::DestroyWindow(hwnd));
    // WM_NCDESTROY is the last message, and after it hwnd() is cleared.
    EXPECT_EQ(window.received.back().message, static_cast<UINT>(WM_NCDESTROY));
    EXPECT_EQ(window.hwnd(), nullptr) << "unbound by the window's last message";
    EXPECT_EQ(XWnd::FromLivePointer(reinterpret_cast<std::uintptr_t>(&window)), nullptr);
  }
  ::DestroyWindow(parent.hwnd());
}

// 4 threads of 16 windows each, 64 in all. Each thread creates its windows at the same moment as
// the others, checks its own windows' thunks, then sends each window a unique index.
TEST(XWndTest, WindowsCreatedAtOnceOnSeveralThreadsAreEachBoundToTheirOwnObject) {
  constexpr int kThreads = 4;
  constexpr int kWindowsPerThread = 16;
  std::barrier start(kThreads);
  std::atomic<int> wrong_binding = 0;
  std::atomic<int> not_created = 0;
  std::atomic<int> shared_procedure = 0;
  std::atomic<int> writable_code = 0;
  base::CriticalSection bases_lock;
  std::set<std::uintptr_t> code_bases;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::unique_ptr<RecordingWindow>> windows;
      // Holds all four threads until every one has arrived, so their creations overlap.
      start.arrive_and_wait();
      for (int i = 0; i < kWindowsPerThread; ++i) {
        auto window = std::make_unique<RecordingWindow>();
        // Message-only windows: they bind to their objects exactly as others do, and Wine's X11
        // driver, which is not safe for top-level windows created at once on several threads (it
        // hangs or corrupts its heap now and then), never sees them.
        if (window->Create(kPopupRect, L"w", 0, HWND_MESSAGE, nullptr) == nullptr) ++not_created;
        windows.push_back(std::move(window));
      }
      std::set<LONG_PTR> procedures;
      for (const auto& window : windows) {
        const LONG_PTR procedure = ::GetWindowLongPtrW(window->hwnd(), GWLP_WNDPROC);
        // If insert returns false, a second window on this thread got a procedure that was already
        // in use.
        if (!procedures.insert(procedure).second) ++shared_procedure;
        MEMORY_BASIC_INFORMATION info = {};
        ::VirtualQuery(reinterpret_cast<const void*>(procedure), &info, sizeof(info));
        if (info.Protect != PAGE_EXECUTE_READ) ++writable_code;
        std::lock_guard guard(bases_lock);
        // code_bases is shared by all threads, so each insert takes bases_lock.
        code_bases.insert(reinterpret_cast<std::uintptr_t>(info.AllocationBase));
      }
      for (int i = 0; i < kWindowsPerThread; ++i) {
        RecordingWindow& window = *windows[i];
        // The index is unique across all 64 windows; for example, thread 2 window 5 gets 37.
        const int index = t * kWindowsPerThread + i;
        const LRESULT object = ::SendMessageW(window.hwnd(), kIndexMessage, index, 0);
        // SendMessageW from the owning thread calls the procedure directly, so the returned
        // address and the stored index both show which object handled it.
        if (object != reinterpret_cast<LRESULT>(&window) || window.index != index) ++wrong_binding;
        for (const Received& r : window.received) {
          if (r.window != window.hwnd()) ++wrong_binding;
        }
        ::DestroyWindow(window.hwnd());
      }
    });
  }
  // Joining first makes all counters and code_bases final before they are read.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(not_created.load(), 0);
  EXPECT_EQ(wrong_binding.load(), 0);
  EXPECT_EQ(shared_procedure.load(), 0) << "each window has its own thunk";
  EXPECT_EQ(writable_code.load(), 0) << "a window's code is execute-read only";
  // Thunks are pooled: the windows' code shares a few blocks of address space, not one each.
  EXPECT_LE(code_bases.size(), 2u);
}

// After a failed Create, the object must be unbound and not listed as live, and the same thread
// and object must still create correctly afterwards.
TEST(XWndTest, AFailedCreationLeavesNothingBehind) {
  struct Case {
    const char* name;
    DWORD style;
    HWND parent;
    bool fail_create;
    bool reached_object;
  };
  const Case cases[] = {
      // CreateWindowExW fails before the window gets any message.
      {"parent that is no window", WS_CHILD, reinterpret_cast<HWND>(0x7FFF1234), false, false},
      // The window is made, bound, and destroyed again by the system.
      {"WM_CREATE refuses", WS_POPUP, nullptr, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWindow window;
    window.fail_create = c.fail_create;
    EXPECT_EQ(window.Create(kPopupRect, L"x", c.style, c.parent, nullptr), nullptr);
    EXPECT_EQ(window.hwnd(), nullptr);
    // A bad parent fails before any message arrives, while a refused WM_CREATE still sends
    // messages to the object.
    EXPECT_EQ(!window.received.empty(), c.reached_object);
    EXPECT_EQ(XWnd::FromLivePointer(reinterpret_cast<std::uintptr_t>(&window)), nullptr);

    // No link of the failed attempt is left on this thread: the next windows bind correctly, and
    // the same object can try again.
    RecordingWindow next;
    // If the failed attempt had left a pending link behind, this new window would bind to the
    // wrong object.
    ASSERT_NE(next.Create(kPopupRect, L"next", WS_POPUP, nullptr, nullptr), nullptr);
    EXPECT_EQ(::SendMessageW(next.hwnd(), kIndexMessage, 1, 0), reinterpret_cast<LRESULT>(&next));
    window.fail_create = false;
    ASSERT_NE(window.Create(kPopupRect, L"again", WS_POPUP, nullptr, nullptr), nullptr);
    EXPECT_EQ(::SendMessageW(window.hwnd(), kIndexMessage, 2, 0),
              reinterpret_cast<LRESULT>(&window));
    ::DestroyWindow(next.hwnd());
    ::DestroyWindow(window.hwnd());
  }
}

// A second Create on an object that already has a live window returns null and leaves the first
// binding intact.
TEST(XWndTest, CreateOnAnObjectWithALiveWindowIsRefused) {
  RecordingWindow window;
  const HWND first = window.Create(kPopupRect, L"first", WS_POPUP, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(window.Create(kPopupRect, L"second", WS_POPUP, nullptr, nullptr), nullptr);
  EXPECT_EQ(window.hwnd(), first);
  EXPECT_EQ(::SendMessageW(first, kIndexMessage, 3, 0), reinterpret_cast<LRESULT>(&window));
  ::DestroyWindow(first);
}

// Creating a "Container" window directly, without going through Create and an object, must fail.
TEST(XWndTest, AContainerWindowMadeWithoutAnObjectIsRefused) {
  const HWND stray = ::CreateWindowExW(0, L"Container", L"stray", WS_POPUP, 0, 0, 10, 10, nullptr,
                                       nullptr, ::GetModuleHandleW(nullptr), nullptr);
  EXPECT_EQ(stray, nullptr);
  // Destroys the window only if it was unexpectedly made, so it cannot affect the check below.
  if (stray != nullptr) ::DestroyWindow(stray);
  RecordingWindow window;
  ASSERT_NE(window.Create(kPopupRect, L"w", WS_POPUP, nullptr, nullptr), nullptr);
  EXPECT_EQ(::SendMessageW(window.hwnd(), kIndexMessage, 4, 0), reinterpret_cast<LRESULT>(&window));
  ::DestroyWindow(window.hwnd());
}

// Empties this thread's queue, so messages left over from earlier steps are not recorded in the
// next case.
void PumpPending() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

TEST(XWndTest, TheTwoPrivateMessagesActOnlyWithTheirExactParameters) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool reaches_window_proc;
    bool repaints;
    int before_refresh;
  };
  // Only the exact wParam and lParam pairs are consumed without reaching WindowProc. The repaint
  // pair invalidates the whole client area, and the before-refresh pair calls OnBeforeRefresh
  // once. Any other pair reaches WindowProc and has no effect.
  const Case cases[] = {
      {"repaint", 0x33FE, 0x824, 0x4264, false, true, 0},
      {"repaint, other wParam", 0x33FE, 0x825, 0x4264, true, false, 0},
      {"repaint, other lParam", 0x33FE, 0x824, 0x4265, true, false, 0},
      {"before refresh", 0x33FF, 0x824, 0x4264, false, false, 1},
      {"before refresh, other wParam", 0x33FF, 0, 0x4264, true, false, 0},
      {"before refresh, other lParam", 0x33FF, 0x824, 0, true, false, 0},
  };
  RecordingWindow window;
  ASSERT_NE(window.Create(kPopupRect, L"w", WS_POPUP | WS_VISIBLE, nullptr, nullptr), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty queue, an empty update region and a cleared record.
    PumpPending();
    ::ValidateRect(window.hwnd(), nullptr);
    window.received.clear();
    window.before_refresh = 0;
    EXPECT_EQ(::SendMessageW(window.hwnd(), c.message, c.wparam, c.lparam), 0);
    EXPECT_EQ(window.Saw(c.message), c.reaches_window_proc);
    EXPECT_EQ(window.before_refresh, c.before_refresh);
    RECT update = {};
    // GetUpdateRect returns nonzero only when part of the window is waiting to be painted.
    EXPECT_EQ(::GetUpdateRect(window.hwnd(), &update, FALSE) != FALSE, c.repaints);
    if (c.repaints) {
      RECT client = {};
      ::GetClientRect(window.hwnd(), &client);
      EXPECT_TRUE(::EqualRect(&update, &client)) << "the whole window";
    }
  }
  ::DestroyWindow(window.hwnd());
}

// Deleting the object while its window still exists must stop the object's code from being
// reached. kIndexMessage would return the object's address, so a result of 0 shows the message
// went elsewhere.
TEST(XWndTest, AWindowThatOutlivesItsObjectNoLongerRunsItsThunk) {
  auto window = std::make_unique<RecordingWindow>();
  const HWND hwnd = window->Create(kPopupRect, L"w", WS_POPUP, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  const auto address = reinterpret_cast<std::uintptr_t>(window.get());
  window.reset();  // wrong order: the window is still alive
  EXPECT_EQ(XWnd::FromLivePointer(address), nullptr);
  EXPECT_EQ(::SendMessageW(hwnd, kIndexMessage, 5, 0), 0) << "handled by DefWindowProcW";
  EXPECT_TRUE(::DestroyWindow(hwnd));
}

// ---- posts from another process ----

struct Post {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// Writes lowercase hex with no prefix; RunPoster reads it back with base 16. Twenty-four
// characters hold the 16 digits plus the terminator.
std::wstring Hex(std::uint64_t value) {
  wchar_t text[24];
  std::swprintf(text, 24, L"%llx", static_cast<unsigned long long>(value));
  return text;
}

// Starts this program again as a helper that posts the messages to the window, and waits for it.
DWORD PostFromAnotherProcess(HWND window, const std::vector<Post>& posts) {
  // The helper is this same executable; main sends a first argument of "--post" to RunPoster.
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  // The layout is the window, then one triple per post. Since WM_APP is 0x8000, kDoneMessage adds
  // " 8003 0 0".
  std::wstring arguments = L"--post " + Hex(reinterpret_cast<std::uintptr_t>(window));
  for (const Post& p : posts) {
    arguments += L" " + Hex(p.message) + L" " + Hex(p.wparam) + L" " +
                 Hex(static_cast<std::uint64_t>(p.lparam));
  }
  base::win::LaunchedProcess process;
  if (const HRESULT started = base::win::LaunchProcess(path, arguments, {}, process);
      FAILED(started)) {
    // A launch failure is returned as its HRESULT. That value is never 0, so the caller's check
    // fails.
    return static_cast<DWORD>(started);
  }
  static_cast<void>(process.Wait(30000));
  // When ExitCode yields no value, 1 is returned, so the caller's check for 0 fails.
  return process.ExitCode().value_or(1);
}

int RunPoster(int argc, char** argv) {
  // argv holds the program, "--post", the window, then triples. argc 3 means no posts and returns
  // 0, while argc 5 leaves an incomplete triple and returns 2.
  if (argc < 3 || (argc - 3) % 3 != 0) return 2;
  const auto window = reinterpret_cast<HWND>(std::strtoull(argv[2], nullptr, 16));
  for (int i = 3; i + 2 < argc; i += 3) {
    const auto message = static_cast<UINT>(std::strtoul(argv[i], nullptr, 16));
    const auto wparam = static_cast<WPARAM>(std::strtoull(argv[i + 1], nullptr, 16));
    const auto lparam = static_cast<LPARAM>(std::strtoull(argv[i + 2], nullptr, 16));
    // Returns 3 at the first post PostMessageW refuses, so a partly sent list shows up as a
    // nonzero exit.
    if (!::PostMessageW(window, message, wparam, lparam)) return 3;
  }
  return 0;
}

TEST(XWndTest, PointersPostedByAnotherProcessAreUsedOnlyWhenTheyNameALiveWindow) {
  RecordingWindow receiver;
  ASSERT_NE(receiver.Create(kPopupRect, L"main", WS_POPUP, nullptr, nullptr), nullptr);
  RecordingWindow live;
  ASSERT_NE(live.Create(kPopupRect, L"live", WS_POPUP, nullptr, nullptr), nullptr);
  OtherWindow other_type;
  ASSERT_NE(other_type.Create(kPopupRect, L"other", WS_POPUP, nullptr, nullptr), nullptr);
  // An object whose Create was never called, so it has never been bound.
  RecordingWindow never_created;
  // A window object that has been destroyed (its storage kept, so the test itself stays defined).
  alignas(RecordingWindow) unsigned char destroyed_storage[sizeof(RecordingWindow)];
  {
    auto* destroyed = new (destroyed_storage) RecordingWindow();
    ASSERT_NE(destroyed->Create(kPopupRect, L"gone", WS_POPUP, nullptr, nullptr), nullptr);
    ::DestroyWindow(destroyed->hwnd());
    // The destructor runs but the storage stays, so the address is still readable memory that no
    // longer holds a live window object.
    destroyed->~RecordingWindow();
  }
  const auto not_a_window = std::make_unique<std::string>("heap text");
  const auto at = [](const void* p) {
    return static_cast<LPARAM>(reinterpret_cast<std::uintptr_t>(p));
  };

  // All 9 values must be refused. They include a pointer into the middle of a live object and the
  // exact address of a live window of another type.
  const LPARAM bogus[] = {
      0,
      1,
      static_cast<LPARAM>(0xDEADBEEF),
      static_cast<LPARAM>(~std::uint64_t{0}),
      at(not_a_window.get()),
      at(&never_created),
      at(destroyed_storage),
      at(&live) + 8,    // inside a live window object
      at(&other_type),  // a live window of another type
  };
  std::vector<Post> posts;
  for (LPARAM value : bogus) posts.push_back({kTouchMessage, 0, value});
  // The wrong-lParam variant must reach WindowProc as an ordinary message, while the exact pair
  // that follows calls OnBeforeRefresh.
  posts.push_back({XWnd::kBeforeRefreshMessage, 0x824, 0x4265});  // wrong lParam: not ours
  posts.push_back({XWnd::kBeforeRefreshMessage, 0x824, 0x4264});  // the real thing
  posts.push_back({kTouchMessage, 0, at(&live)});
  posts.push_back({kDoneMessage, 0, 0});
  ASSERT_EQ(PostFromAnotherProcess(receiver.hwnd(), posts), 0u);

  // Posts from one thread to one window arrive in order: all are handled once the last one is.
  const ULONGLONG deadline = ::GetTickCount64() + 10000;
  MSG msg;
  // Pumps until kDoneMessage is handled or 10 seconds pass.
  while (!receiver.done && ::GetTickCount64() < deadline) {
    if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::DispatchMessageW(&msg);
    } else {
      ::Sleep(5);
    }
  }
  ASSERT_TRUE(receiver.done);
  // Every bogus value is counted as ignored, which is 9, and none of them touches any object.
  EXPECT_EQ(receiver.ignored, static_cast<int>(std::size(bogus)));
  EXPECT_EQ(receiver.touched, 0);
  EXPECT_EQ(never_created.touched, 0);
  EXPECT_EQ(never_created.received.size(), 0u);
  EXPECT_EQ(live.touched, 1) << "the one live pointer is used";
  EXPECT_EQ(receiver.before_refresh, 1);
  EXPECT_TRUE(receiver.Saw(XWnd::kBeforeRefreshMessage)) << "the variant with a wrong lParam";

  ::DestroyWindow(other_type.hwnd());
  ::DestroyWindow(live.hwnd());
  ::DestroyWindow(receiver.hwnd());
}

}  // namespace

// Helper mode is chosen before anything else, so the posting process neither registers the class
// nor runs tests.
int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--post") == 0) return RunPoster(argc, argv);
  // Registration and the pending-creation list are set up once, before any test calls Create.
  XWnd::RegisterContainerClass();
  XWnd::InitializePendingCreationList();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
