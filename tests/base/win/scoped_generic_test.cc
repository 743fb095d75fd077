// The owner template with traits, the kernel-handle kinds and the other single-value owners.
#include "base/win/scoped_generic.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <oleauto.h>
#include <wininet.h>

#include <utility>
#include <vector>

#include "base/win/scoped_gdi_object.h"
#include "base/win/scoped_get_dc.h"
#include "base/win/scoped_handle.h"
#include "base/win/scoped_internet_handle.h"
#include "base/win/scoped_module.h"
#include "base/win/scoped_safe_array.h"
#include "tests/base/win/counting_unknown.h"

namespace base::win {
namespace {

// Records every close; closing also spoils the thread's last error, as a failing CloseHandle does.
struct CountingTraits {
  using Handle = int;
  // Static, so one list is shared by every Counted; the fixture clears it before each test.
  static inline std::vector<int> closed;
  static Handle Invalid() noexcept { return -1; }
  // Both -1 and 0 count as no value, so neither one is ever passed to Close.
  static bool IsValid(Handle h) noexcept { return h != -1 && h != 0; }
  // Setting the last error after recording lets a test check whether the owner gives the caller
  // back its own last error.
  static void Close(Handle h) noexcept {
    closed.push_back(h);
    ::SetLastError(ERROR_INVALID_HANDLE);
  }
};
using Counted = ScopedGeneric<CountingTraits>;

class ScopedGenericTest : public ::testing::Test {
 protected:
  void SetUp() override { CountingTraits::closed.clear(); }
  static const std::vector<int>& closed() { return CountingTraits::closed; }
};

// Trace: 1 moves from a to b; move-assigning into c closes 2; Reset(3) closes 1; Reset(3) again
// closes nothing; Release hands 4 out unclosed; and leaving the scope closes 3, giving {2, 1, 3}.
TEST_F(ScopedGenericTest, ClosesEachValueOnceWhateverPathItTakes) {
  {
    Counted a(1);
    Counted b(std::move(a));  // a move hands over, closes nothing
    EXPECT_TRUE(closed().empty());
    // The moved-from owner holds no value and tests false.
    EXPECT_FALSE(a);
    Counted c(2);
    c = std::move(b);  // c's own value goes, b's arrives
    EXPECT_EQ(closed(), std::vector<int>{2});
    c.Reset(3);
    EXPECT_EQ(closed(), (std::vector<int>{2, 1}));
    c.Reset(3);  // resetting to the value held keeps it open
    EXPECT_EQ(closed(), (std::vector<int>{2, 1}));
    Counted d(4);
    EXPECT_EQ(d.Release(), 4);
    // After Release the owner holds Invalid(), so its destructor closes nothing.
    EXPECT_EQ(d.Get(), -1);
    Counted& alias = c;
    // A self-move through a reference: the final list still shows 3 closed just once.
    c = std::move(alias);  // self-move leaves the value owned
  }
  EXPECT_EQ(closed(), (std::vector<int>{2, 1, 3}));
}

TEST_F(ScopedGenericTest, NoValueIsEverClosed) {
  // For each empty value, an owner built with it closes nothing, and Reset to it closes the 5 held
  // before, so two rounds give {5, 5}.
  for (const int none : {-1, 0}) {
    SCOPED_TRACE(none);
    { Counted owner(none); EXPECT_FALSE(owner); }
    Counted owner(5);
    owner.Reset(none);
  }
  EXPECT_EQ(closed(), (std::vector<int>{5, 5}));
}

TEST_F(ScopedGenericTest, ResetKeepsTheThreadsLastError) {
  Counted owner(7);
  ::SetLastError(ERROR_FILE_NOT_FOUND);
  owner.Reset();
  EXPECT_EQ(closed(), std::vector<int>{7});
  // Close set ERROR_INVALID_HANDLE, so reading the earlier code back shows that Reset saved and
  // restored the last error around it.
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// GetHandleInformation fails for a handle value that is no longer open.
bool IsOpen(HANDLE h) {
  DWORD flags = 0;
  return ::GetHandleInformation(h, &flags) != FALSE;
}

// The handle is closed once, by the moved-to owner, and the last error set inside the scope
// survives that close.
TEST(ScopedHandleTest, ClosesTheKernelHandleAndKeepsTheLastError) {
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  {
    ScopedHandle owner(event);
    ScopedHandle moved(std::move(owner));
    ASSERT_TRUE(IsOpen(event));
    ::SetLastError(ERROR_PIPE_BUSY);
  }
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));
  EXPECT_FALSE(IsOpen(event));
}

// ScopedHandle's empty value is null and ScopedFileHandle's is INVALID_HANDLE_VALUE, yet both
// treat either failure value as holding nothing.
TEST(ScopedHandleTest, EachKindHasItsOwnEmptyValueAndClosesNeitherFailureValue) {
  EXPECT_EQ(ScopedHandle().Get(), nullptr);
  EXPECT_EQ(ScopedFileHandle().Get(), INVALID_HANDLE_VALUE);
  for (const HANDLE failure : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    SCOPED_TRACE(failure);
    ScopedHandle null_kind(failure);
    ScopedFileHandle file_kind(failure);
    EXPECT_FALSE(null_kind);
    EXPECT_FALSE(file_kind);
    // A failure in the wrong kind of owner reads as empty; releasing gives back what was stored.
    EXPECT_EQ(null_kind.Release(), failure);
    EXPECT_EQ(null_kind.Get(), nullptr);
    EXPECT_EQ(file_kind.Release(), failure);
    EXPECT_EQ(file_kind.Get(), INVALID_HANDLE_VALUE);
  }
  // INVALID_HANDLE_VALUE is also this process's pseudo-handle: an owner must not close it.
  { ScopedHandle pseudo(::GetCurrentProcess()); }
  // The pseudo-handle can still be waited on after its owner is gone.
  EXPECT_NE(::WaitForSingleObject(::GetCurrentProcess(), 0), WAIT_FAILED);
}

TEST(ScopedHandleTest, AFailedOpenIsEmptyInItsKind) {
  // CreateFileW fails with INVALID_HANDLE_VALUE and OpenEventW with null; each owner kind matches
  // its own API's failure value.
  const ScopedFileHandle file(::CreateFileW(L"Z:\\no\\such\\folder\\file", GENERIC_READ, 0,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(file);
  EXPECT_EQ(file.Get(), INVALID_HANDLE_VALUE);
  const ScopedHandle event(::OpenEventW(SYNCHRONIZE, FALSE, L"tessel.no.such.event"));
  EXPECT_FALSE(event);
}

TEST(ScopedGdiObjectTest, DeletesTheObjectAndTheMemoryDc) {
  HBRUSH brush = ::CreateSolidBrush(RGB(1, 2, 3));
  HDC dc = ::CreateCompatibleDC(nullptr);
  ASSERT_NE(brush, nullptr);
  ASSERT_NE(dc, nullptr);
  {
    const ScopedGdiObject<HBRUSH> brush_owner(brush);
    const ScopedDc dc_owner(dc);
    EXPECT_EQ(::GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(::GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
  }
  // GetObjectType returns 0 once an object has been deleted.
  EXPECT_EQ(::GetObjectType(brush), 0u);
  EXPECT_EQ(::GetObjectType(dc), 0u);
}

TEST(ScopedGetDcTest, LendsTheScreenDc) {
  // A null window asks for the screen's DC; a positive HORZRES shows it is a real device.
  const ScopedGetDc screen(nullptr);
  ASSERT_TRUE(screen);
  EXPECT_GT(::GetDeviceCaps(screen.Get(), HORZRES), 0);
}

TEST(ScopedInternetHandleTest, ClosesTheSession) {
  HINTERNET session = ::InternetOpenW(L"tessel test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(session, nullptr);
  DWORD type = 0;
  DWORD size = sizeof(type);
  { const ScopedInternetHandle owner(session); }
  // Asking a closed handle for its type fails.
  EXPECT_FALSE(::InternetQueryOptionW(session, INTERNET_OPTION_HANDLE_TYPE, &type, &size));
}

TEST(ScopedModuleTest, FreesTheLibrary) {
  // A library no other part of this program loads, so that freeing it unloads it.
  ASSERT_EQ(::GetModuleHandleW(L"msimg32.dll"), nullptr);
  {
    const ScopedModule module(::LoadLibraryW(L"msimg32.dll"));
    ASSERT_TRUE(module);
    EXPECT_EQ(::GetModuleHandleW(L"msimg32.dll"), module.Get());
  }
  // The library is no longer mapped, so the owner's free was its only load count.
  EXPECT_EQ(::GetModuleHandleW(L"msimg32.dll"), nullptr);
}

TEST(ScopedSafeArrayTest, ReleaseHandsTheArrayOnIntoAVariant) {
  // Lower bound 0 and 4 elements make the upper bound 3, as checked below.
  ScopedSafeArray array(::SafeArrayCreateVector(VT_UI1, 0, 4));
  ASSERT_TRUE(array);
  VARIANT v;
  ::VariantInit(&v);
  V_VT(&v) = VT_ARRAY | VT_UI1;
  // Ownership passes to the VARIANT; VariantClear at the end is then the array's only destroy.
  V_ARRAY(&v) = array.Release();
  EXPECT_FALSE(array);
  LONG upper = 0;
  EXPECT_EQ(::SafeArrayGetUBound(V_ARRAY(&v), 1, &upper), S_OK);
  EXPECT_EQ(upper, 3);
  EXPECT_EQ(::VariantClear(&v), S_OK);
}

TEST(ScopedSafeArrayTest, DestroysWhatItHolds) {
  // Destroying an array of interfaces releases each element: the fake's count shows it.
  test::CountingUnknown object;
  {
    const ScopedSafeArray array(::SafeArrayCreateVector(VT_UNKNOWN, 0, 1));
    ASSERT_TRUE(array);
    LONG index = 0;
    // Storing an interface in a VT_UNKNOWN array adds a reference, so the count goes to 1 and
    // comes back to 0 when the array is destroyed.
    ASSERT_EQ(::SafeArrayPutElement(array.Get(), &index, static_cast<IUnknown*>(&object)), S_OK);
    EXPECT_EQ(object.count(), 1u);
  }
  EXPECT_EQ(object.count(), 0u);
}

}  // namespace
}  // namespace base::win
