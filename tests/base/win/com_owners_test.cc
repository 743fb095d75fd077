// ComPtr, ScopedBstr and ScopedVariant: who holds which reference, and the readers of arguments.
#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

#include "base/win/com_ptr.h"
#include "base/win/scoped_bstr.h"
#include "base/win/scoped_variant.h"
#include "tests/base/win/counting_unknown.h"

namespace base::win {
namespace {

using test::CountingUnknown;

// A copy adds a reference, a move hands one over, and converting to IUnknown adds one. Assigning
// the same object, self-assignment and self-move leave the count unchanged, so assignment must not
// release before it takes the new reference. At scope end the three owners release down to 0; a
// moved-from pointer releases nothing.
TEST(ComPtrTest, ACopyAddsAReferenceAMoveDoesNot) {
  CountingUnknown object;
  {
    ComPtr<IDispatch> a(&object);
    EXPECT_EQ(object.count(), 1u);
    ComPtr<IDispatch> b = a;
    EXPECT_EQ(object.count(), 2u);
    ComPtr<IDispatch> c = std::move(a);
    EXPECT_EQ(object.count(), 2u);
    EXPECT_FALSE(a);
    ComPtr<IUnknown> base = c;  // to a base interface
    EXPECT_EQ(object.count(), 3u);
    b = c;  // the same object: the count stays
    EXPECT_EQ(object.count(), 3u);
    const ComPtr<IDispatch>& same = b;
    b = same;  // self-assignment keeps the reference
    EXPECT_EQ(object.count(), 3u);
    ComPtr<IDispatch>& alias = c;
    c = std::move(alias);  // self-move too
    EXPECT_EQ(object.count(), 3u);
  }
  EXPECT_EQ(object.count(), 0u);
}

TEST(ComPtrTest, AdoptTakesTheCallersReferenceAndDetachGivesItBack) {
  CountingUnknown object;
  // The test's AddRef is the reference that Adopt takes over without adding its own. Detach
  // returns it without a Release, and adopting raw again lets owner release it at scope end.
  object.AddRef();
  {
    ComPtr<IDispatch> owner = ComPtr<IDispatch>::Adopt(&object);
    EXPECT_EQ(object.count(), 1u);
    IDispatch* raw = owner.Detach();
    EXPECT_EQ(object.count(), 1u);
    owner = ComPtr<IDispatch>::Adopt(raw);
  }
  EXPECT_EQ(object.count(), 0u);
}

TEST(ComPtrTest, PutReleasesTheOldPointerBeforeExposingTheAddress) {
  CountingUnknown old_object;
  CountingUnknown new_object;
  ComPtr<IUnknown> owner(&old_object);
  // Put releases and nulls the held pointer before exposing the slot, so the callee's write does
  // not leak the old reference. The reference from QueryInterface then belongs to owner.
  IUnknown** slot = owner.Put();
  EXPECT_EQ(old_object.count(), 0u);
  ASSERT_EQ(*slot, nullptr);
  // An out parameter hands over a reference of its own.
  ASSERT_EQ(new_object.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(slot)), S_OK);
  EXPECT_EQ(new_object.count(), 1u);
  owner.Reset();
  EXPECT_EQ(new_object.count(), 0u);
}

TEST(ComPtrTest, AsQueriesAndCopyToHandsOutAReference) {
  CountingUnknown object;
  const ComPtr<IUnknown> unknown(&object);
  {
    // As queries and adds a reference, taking the count to 2. CopyTo adds one more that the caller
    // must release, and a null out pointer gives E_POINTER.
    const ComPtr<IDispatch> dispatch = unknown.As<IDispatch>();
    EXPECT_TRUE(dispatch);
    EXPECT_EQ(object.count(), 2u);
    IDispatch* out = nullptr;
    EXPECT_EQ(dispatch.CopyTo(&out), S_OK);
    EXPECT_EQ(object.count(), 3u);
    out->Release();
    EXPECT_EQ(dispatch.CopyTo(nullptr), E_POINTER);
  }
  // With the query refused, As reports E_NOINTERFACE and leaves an empty pointer; an empty source
  // gives E_POINTER. SameObject leaves no references behind, two nulls count as the same object,
  // and null against an object does not.
  object.set_answers_dispatch(false);
  ComPtr<IDispatch> none;
  EXPECT_EQ(unknown.As(none), E_NOINTERFACE);
  EXPECT_FALSE(unknown.As<IDispatch>());
  EXPECT_EQ(ComPtr<IUnknown>().As(none), E_POINTER);
  EXPECT_EQ(object.count(), 1u);
  EXPECT_TRUE(SameObject(unknown.Get(), &object));
  CountingUnknown other;
  EXPECT_FALSE(SameObject(unknown.Get(), &other));
  EXPECT_FALSE(SameObject(unknown.Get(), nullptr));
  EXPECT_TRUE(SameObject(nullptr, nullptr));
  EXPECT_EQ(object.count(), 1u);
  EXPECT_EQ(other.count(), 0u);
}

TEST(ScopedBstrTest, HoldsTheWholeTextAndHandsItOver) {
  // Length comes from the view, so the embedded null and the 'b' after it are kept. A default
  // ScopedBstr views as empty text.
  const ScopedBstr text(std::wstring_view(L"a\0b", 3));
  EXPECT_EQ(text.View(), std::wstring_view(L"a\0b", 3));
  EXPECT_EQ(ScopedBstr().View(), L"");

  ScopedBstr owner(L"first");
  BSTR* slot = owner.Put();  // frees "first" (a leak would show in heap checks, not here)
  EXPECT_EQ(*slot, nullptr);
  *slot = ::SysAllocString(L"second");
  // Moving leaves the source null, Release gives up the BSTR without freeing it, and Adopt takes
  // it back.
  ScopedBstr moved = std::move(owner);
  EXPECT_EQ(owner.Get(), nullptr);
  const BSTR raw = moved.Release();
  EXPECT_EQ(moved.Get(), nullptr);
  const ScopedBstr adopted = ScopedBstr::Adopt(raw);
  EXPECT_EQ(adopted.View(), L"second");
}

TEST(ScopedBstrTest, ReturnBstrFillsTheOutParameter) {
  EXPECT_EQ(ReturnBstr(L"x", nullptr), E_POINTER);
  BSTR out = nullptr;
  // Empty text still allocates a BSTR.
  ASSERT_EQ(ReturnBstr(L"", &out), S_OK);
  const ScopedBstr empty = ScopedBstr::Adopt(out);
  EXPECT_NE(empty.Get(), nullptr);  // an empty string, not a null BSTR
  EXPECT_EQ(empty.View(), L"");
}

TEST(ScopedVariantTest, ReleasesWhatItHoldsOnPutMoveAndDestruction) {
  CountingUnknown first;
  CountingUnknown second;
  {
    ScopedVariant v;
    // The test fills the variant by hand and adds the reference the variant will own. Put clears
    // it, releasing first, and leaves VT_EMPTY.
    V_VT(v.Get()) = VT_UNKNOWN;
    V_UNKNOWN(v.Get()) = &first;
    first.AddRef();
    VARIANT* slot = v.Put();
    EXPECT_EQ(first.count(), 0u);
    EXPECT_EQ(V_VT(slot), VT_EMPTY);
    V_VT(slot) = VT_UNKNOWN;
    V_UNKNOWN(slot) = &second;
    second.AddRef();
    // Moving the variant, by construction or by assignment, leaves the source VT_EMPTY and the
    // count at 1. Only the final owner's destruction releases second.
    ScopedVariant moved = std::move(v);
    EXPECT_EQ(v.Type(), VT_EMPTY);
    EXPECT_EQ(second.count(), 1u);
    ScopedVariant target;
    target = std::move(moved);
    EXPECT_EQ(second.count(), 1u);
  }
  EXPECT_EQ(second.count(), 0u);
}

TEST(ScopedVariantTest, MoveToHandsTheValueToTheOutParameter) {
  CountingUnknown object;
  ScopedVariant v;
  V_VT(v.Get()) = VT_UNKNOWN;
  V_UNKNOWN(v.Get()) = &object;
  object.AddRef();
  VARIANT out;
  ::VariantInit(&out);
  // MoveTo hands the value over without an AddRef, so out owns it and VariantClear releases it.
  v.MoveTo(&out);
  EXPECT_EQ(v.Type(), VT_EMPTY);
  EXPECT_EQ(object.count(), 1u);
  ::VariantClear(&out);
  EXPECT_EQ(object.count(), 0u);
  // With nowhere to go the value is freed.
  V_VT(v.Get()) = VT_UNKNOWN;
  V_UNKNOWN(v.Get()) = &object;
  object.AddRef();
  v.MoveTo(nullptr);
  EXPECT_EQ(object.count(), 0u);
}

TEST(ScopedVariantTest, ReadersFollowReferencesAndRefuseOtherTypes) {
  ScopedVariant text;
  V_VT(text.Get()) = VT_BSTR;
  V_BSTR(text.Get()) = ::SysAllocString(L"42");
  VARIANT by_ref;
  V_VT(&by_ref) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&by_ref) = text.Get();
  VARIANT number;
  V_VT(&number) = VT_I2;
  V_I2(&number) = -7;
  VARIANT missing;
  V_VT(&missing) = VT_ERROR;
  V_ERROR(&missing) = DISP_E_PARAMNOTFOUND;
  VARIANT empty;
  ::VariantInit(&empty);
  VARIANT null_bstr;
  V_VT(&null_bstr) = VT_BSTR;
  V_BSTR(&null_bstr) = nullptr;

  // VariantText follows VT_BYREF|VT_VARIANT to the referenced value, and reads a null BSTR as
  // empty text. Non-string types and a null pointer give nullopt.
  EXPECT_EQ(VariantText(&by_ref), L"42");
  EXPECT_EQ(VariantText(&null_bstr), L"");
  EXPECT_EQ(VariantText(&number), std::nullopt);
  EXPECT_EQ(VariantText(nullptr), std::nullopt);
  // VariantLong turns the text "42" into a number and accepts VT_I2; an empty or missing argument
  // gives nullopt.
  EXPECT_EQ(VariantLong(&by_ref), 42);
  EXPECT_EQ(VariantLong(&number), -7);
  EXPECT_EQ(VariantLong(&empty), std::nullopt);
  EXPECT_EQ(VariantLong(&missing), std::nullopt);
  // IsMissing is true for VT_ERROR holding DISP_E_PARAMNOTFOUND, for VT_EMPTY and for a null
  // pointer. A by-reference value is present.
  EXPECT_TRUE(IsMissing(&missing));
  EXPECT_TRUE(IsMissing(&empty));
  EXPECT_TRUE(IsMissing(nullptr));
  EXPECT_FALSE(IsMissing(&number));
  EXPECT_FALSE(IsMissing(&by_ref));
}

}  // namespace
}  // namespace base::win
