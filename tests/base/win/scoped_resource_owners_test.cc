// The owners of single Win32 resources freed by their own function (LocalFree, CoTaskMemFree,
// FindClose, RegCloseKey, DestroyMenu, RevokeDragDrop), and the COM/OLE initialisation scope.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <ole2.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/win/scoped_co_task_memory.h"
#include "base/win/scoped_com_initializer.h"
#include "base/win/scoped_drag_drop_registration.h"
#include "base/win/scoped_find_file.h"
#include "base/win/scoped_local_memory.h"
#include "base/win/scoped_menu.h"
#include "base/win/scoped_reg_key.h"
#include "tests/base/win/counting_unknown.h"

namespace base::win {
namespace {

// Each case makes a live resource, tells whether one still is, and frees one by hand.
struct LocalMemoryCase {
  using Owner = ScopedLocalMemory<HLOCAL>;
  // Movable memory has a handle that the allocator checks, so a freed one reads as freed.
  static HLOCAL Make() { return ::LocalAlloc(LMEM_MOVEABLE, 16); }
  // LocalFlags returns LMEM_INVALID_HANDLE for a handle that is not a live allocation.
  static bool IsLive(HLOCAL memory) { return ::LocalFlags(memory) != LMEM_INVALID_HANDLE; }
  static void Free(HLOCAL memory) { ::LocalFree(memory); }
};

struct CoTaskMemoryCase {
  using Owner = ScopedCoTaskMemory<void*>;
  static void* Make() { return ::CoTaskMemAlloc(16); }
  // IMalloc::DidAlloc answers 1, 0 or -1 (cannot tell); only 1 counts as live, and if the
  // allocator cannot be fetched the memory counts as not live.
  static bool IsLive(void* memory) {
    IMalloc* allocator = nullptr;
    if (FAILED(::CoGetMalloc(1, &allocator))) return false;
    const int owned = allocator->DidAlloc(memory);
    allocator->Release();
    return owned == 1;
  }
  static void Free(void* memory) { ::CoTaskMemFree(memory); }
};

struct FindFileCase {
  using Owner = ScopedFindFile;
  // Opens a search of the system folder, where "\*" matches every entry; a folder path that is
  // missing or too long for the buffer gives INVALID_HANDLE_VALUE instead.
  static HANDLE Make() {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data;
    return ::FindFirstFileW((std::wstring(folder) + L"\\*").c_str(), &data);
  }
  static bool IsLive(HANDLE find) {
    WIN32_FIND_DATAW data;
    // A live search either returns an entry or fails with another code, such as running out of
    // entries; only ERROR_INVALID_HANDLE counts as closed. Each call advances the search.
    return ::FindNextFileW(find, &data) || ::GetLastError() != ERROR_INVALID_HANDLE;
  }
  static void Free(HANDLE find) { ::FindClose(find); }
};

struct RegKeyCase {
  using Owner = ScopedRegKey;
  // Opens HKCU\Software for reading, or gives null if that fails.
  static HKEY Make() {
    HKEY key = nullptr;
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key) == ERROR_SUCCESS
               ? key
               : nullptr;
  }
  // Only the subkey count is asked for; a closed key makes the call return ERROR_INVALID_HANDLE.
  static bool IsLive(HKEY key) {
    DWORD subkeys = 0;
    return ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr) != ERROR_INVALID_HANDLE;
  }
  static void Free(HKEY key) { ::RegCloseKey(key); }
};

struct MenuCase {
  using Owner = ScopedMenu;
  static HMENU Make() { return ::CreatePopupMenu(); }
  static bool IsLive(HMENU menu) { return ::IsMenu(menu) != FALSE; }
  static void Free(HMENU menu) { ::DestroyMenu(menu); }
};

template <class Case>
class ScopedResourceOwnerTest : public ::testing::Test {
 protected:
  using Owner = typename Case::Owner;
  using Handle = typename Owner::Handle;

  // A temporary owner takes the value and releases it at once, so this checks that Release returns
  // it unchanged and leaves it live; EXPECT rather than ASSERT lets the value be returned either
  // way.
  static Handle MakeLive() {
    const Handle value = Case::Make();
    EXPECT_TRUE(Owner(value).Release() == value && Case::IsLive(value));
    return value;
  }
};

using ResourceCases =
    ::testing::Types<LocalMemoryCase, CoTaskMemoryCase, FindFileCase, RegKeyCase, MenuCase>;
TYPED_TEST_SUITE(ScopedResourceOwnerTest, ResourceCases);

TYPED_TEST(ScopedResourceOwnerTest, FreesOnceWhenDestroyed) {
  using Owner = typename TestFixture::Owner;
  const auto first = TestFixture::MakeLive();
  {
    Owner owner(first);
    ASSERT_TRUE(owner);
    // Reset with no argument frees the resource at once, while the owner is still in scope.
    owner.Reset();
    EXPECT_FALSE(TypeParam::IsLive(first));
    // The allocator may hand out the same value again: an owner that freed twice would free it.
    const auto second = TestFixture::MakeLive();
    Owner later(second);
  }
  {
    const auto third = TestFixture::MakeLive();
    { const Owner owner(third); }
    // The destructor alone freed this one.
    EXPECT_FALSE(TypeParam::IsLive(third));
  }
}

TYPED_TEST(ScopedResourceOwnerTest, MoveTransfersOwnership) {
  using Owner = typename TestFixture::Owner;
  const auto value = TestFixture::MakeLive();
  {
    // Default-constructed, so it starts with nothing to free before the move-assignment.
    Owner target;
    {
      Owner source(value);
      target = std::move(source);
      EXPECT_FALSE(source);
    }
    // Still live after source was destroyed: the moved-from owner freed nothing.
    EXPECT_TRUE(TypeParam::IsLive(value));
    EXPECT_EQ(target.Get(), value);
  }
  // The target freed the value when it left its scope.
  EXPECT_FALSE(TypeParam::IsLive(value));
}

TYPED_TEST(ScopedResourceOwnerTest, ReleaseHandsTheResourceOut) {
  using Owner = typename TestFixture::Owner;
  const auto value = TestFixture::MakeLive();
  typename TestFixture::Handle released{};
  {
    Owner owner(value);
    released = owner.Release();
    EXPECT_FALSE(owner);
  }
  EXPECT_EQ(released, value);
  EXPECT_TRUE(TypeParam::IsLive(value));
  // Freed by hand, since the released owner no longer will.
  TypeParam::Free(released);
}

// A drop target that counts its references (RegisterDragDrop keeps one until the revocation).
class CountingDropTarget final : public IDropTarget {
 public:
  [[nodiscard]] ULONG count() const noexcept { return count_; }
  // Hands out only IUnknown and IDropTarget, adding a reference for each; a null out-pointer gives
  // E_POINTER.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDropTarget) return E_NOINTERFACE;
    *out = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  // Never deletes: the object lives on the stack, and the count only tracks how many references
  // are held.
  ULONG STDMETHODCALLTYPE Release() override { return --count_; }
  // The drag callbacks are never driven in this test, so they answer E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return E_NOTIMPL; }

 private:
  ULONG count_ = 0;
};

TEST(ScopedDragDropRegistrationTest, RevokesOnceAndReleaseKeepsTheRegistration) {
  // RegisterDragDrop needs OLE to be initialised on the calling thread.
  const ScopedOleInitializer ole;
  ASSERT_TRUE(ole.Succeeded());
  // A message-only window of the STATIC class, never shown, just enough to register against.
  const HWND window =
      ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CountingDropTarget target;
  // Registered by hand; the owner below only revokes.
  ASSERT_EQ(::RegisterDragDrop(window, &target), S_OK);
  {
    // After the move, only moved revokes, and it does so once, when it leaves the scope.
    ScopedDragDropRegistration registration(window);
    ScopedDragDropRegistration moved(std::move(registration));
    EXPECT_EQ(::RegisterDragDrop(window, &target), DRAGDROP_E_ALREADYREGISTERED);
  }
  // Zero shows that revoking dropped the reference the registration held.
  EXPECT_EQ(target.count(), 0u);
  // Revoked: the window takes a new registration. A released owner leaves it in place.
  ASSERT_EQ(::RegisterDragDrop(window, &target), S_OK);
  {
    ScopedDragDropRegistration registration(window);
    // Release gives up ownership without revoking; the cast discards the returned value.
    static_cast<void>(registration.Release());
  }
  EXPECT_EQ(::RegisterDragDrop(window, &target), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(::RevokeDragDrop(window), S_OK);
  // The second revoke fails, so the one before it really removed the registration.
  EXPECT_EQ(::RevokeDragDrop(window), DRAGDROP_E_NOTREGISTERED);
  ::DestroyWindow(window);
}

// Counts the calls of a fake pair; Initialize answers what the row gives.
struct FakeInitTraits {
  // Static and shared across scopes; the test resets all three before each row.
  static inline HRESULT answer = S_OK;
  static inline int initialized = 0;
  static inline int uninitialized = 0;
  static HRESULT Initialize() noexcept {
    ++initialized;
    return answer;
  }
  static void Uninitialize() noexcept { ++uninitialized; }
};

TEST(ScopedInitializationTest, UninitializesOnlyAfterASuccessfulInit) {
  struct Row {
    const char* name;
    HRESULT answer;
    int uninitialized;
  };
  // S_OK and S_FALSE are both successful inits that need a matching Uninitialize;
  // RPC_E_CHANGED_MODE and E_OUTOFMEMORY are failures that must not be undone.
  constexpr Row kRows[] = {
      {"first init", S_OK, 1},
      {"already initialised (still counted)", S_FALSE, 1},
      {"other apartment kind", RPC_E_CHANGED_MODE, 0},
      {"out of memory", E_OUTOFMEMORY, 0},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    FakeInitTraits::answer = row.answer;
    FakeInitTraits::initialized = 0;
    FakeInitTraits::uninitialized = 0;
    {
      const ScopedInitialization<FakeInitTraits> scope;
      EXPECT_EQ(scope.result(), row.answer);
      // Nothing is undone while the scope is alive.
      EXPECT_EQ(FakeInitTraits::uninitialized, 0);
    }
    // Each scope calls Initialize exactly once, whatever it answers.
    EXPECT_EQ(FakeInitTraits::initialized, 1);
    EXPECT_EQ(FakeInitTraits::uninitialized, row.uninitialized);
  }
}

TEST(ScopedInitializationTest, AFailedOleInitLeavesTheThreadsComAsItWas) {
  // A thread of its own, so that the apartment this test leaves behind is nobody's.
  std::vector<HRESULT> seen;
  std::thread([&seen] {
    {
      // A fresh thread, so entering the multithreaded apartment gives S_OK.
      const ScopedComInitializer com(COINIT_MULTITHREADED);
      seen.push_back(com.result());
      { seen.push_back(ScopedOleInitializer().result()); }
      // Still in the multithreaded apartment: its own init was not undone by the failed one.
      seen.push_back(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
      ::CoUninitialize();
    }
    // Left entirely: a single-threaded apartment can be entered now.
    {
      const ScopedOleInitializer ole;
      seen.push_back(ole.result());
    }
  }).join();
  // OLE needs a single-threaded apartment, so it fails with RPC_E_CHANGED_MODE; S_FALSE then shows
  // the thread is still in the multithreaded apartment, and the matching CoUninitialize balances
  // it; the final S_OK shows the thread left COM entirely.
  EXPECT_EQ(seen, (std::vector<HRESULT>{S_OK, RPC_E_CHANGED_MODE, S_FALSE, S_OK}));
}

}  // namespace
}  // namespace base::win
