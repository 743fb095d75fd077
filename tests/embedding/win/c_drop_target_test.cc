// The view's drop target: a drag goes to the control first and to the owner (the hosting window)
// only when the control refuses it; a drop goes wholly to one of the two. Its reference count
// follows COM's rules, so the control's QueryInterface/Release pairs do not free it.
#include "embedding/win/c_drop_target.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "tests/support/drop_fixtures.h"

namespace {

// All three effects are offered, so the effect left after each call shows exactly what the wrapper
// let through.
constexpr DWORD kAllEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
constexpr POINTL kPoint{10, 20};

// The control's own drop target: answers each DragEnter/DragOver with a set effect, records the
// calls, and counts its references.
class FakeControlTarget final : public IDropTarget {
 public:
  explicit FakeControlTarget(DWORD effect) : effect_(effect) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  // Only counts, never deletes, so the tests can read how many references the wrapper holds on the
  // control target.
  STDMETHODIMP_(ULONG) Release() override { return --references; }
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    calls.push_back("enter");
    *effect = effect_;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
    calls.push_back("over");
    *effect = effect_;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  STDMETHODIMP Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    calls.push_back("drop");
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }

  ULONG references = 1;
  std::vector<std::string> calls;

 private:
  DWORD effect_;
};

// Records the effect it receives, which is what the wrapper offered it; it never changes the
// effect. Drop returns the result set up for the case.
class RecordingOwner final : public XDrop {
 public:
  explicit RecordingOwner(HRESULT drop_result = S_OK) : drop_result_(drop_result) {}
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    calls.push_back("enter:" + std::to_string(*effect));
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    calls.push_back("over:" + std::to_string(*effect));
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD*) override {
    calls.push_back("drop");
    return drop_result_;
  }
  std::vector<std::string> calls;

 private:
  HRESULT drop_result_;
};

std::string Joined(const std::vector<std::string>& calls) {
  std::string text;
  for (const std::string& call : calls) text += (text.empty() ? "" : " ") + call;
  return text;
}

class CDropTargetTest : public testing::Test {
 protected:
  // OLE must be initialised before RegisterDragDrop and the data object are used. Each test pairs
  // it with OleUninitialize in TearDown.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr))); }
  void TearDown() override { ::OleUninitialize(); }
};

// One whole drag: enter, over, then a drop (or a leave), each with the effect it left.
TEST_F(CDropTargetTest, ADragGoesToTheControlFirstAndWhollyToOneOfTheTwo) {
  struct Case {
    const char* name;
    DWORD control_effect;  // what the control answers; kNoControl: there is none
    DWORD keys;
    bool drop;  // else the drag leaves
    HRESULT owner_drop;
    DWORD enter_effect;
    DWORD over_effect;
    HRESULT result;  // of Drop or DragLeave
    const char* control_calls;
    const char* owner_calls;
  };
  // Not a real effect combination. It marks cases where Create gets no control target, and the
  // unused fake is built with effect 0.
  constexpr DWORD kNoControl = 0xFFFFFFFF;
  // When the owner takes the drag, the offered copy, move and link (7) reach it as 5 (copy and
  // link), and 5 is what is left. A control that only scrolls on enter keeps SCROLL and the owner
  // is first asked on over. Once the control refuses, it is sent one leave whether the drag drops
  // or leaves. With a control present, the owner then gets the drop but never a leave.
  // kTakenAsText from the owner becomes E_INVALIDARG. Without the left button, or with the right
  // one, the effect is NONE and only the control hears a leave.
  const Case cases[] = {
      {"a field of the page takes it", DROPEFFECT_COPY, MK_LBUTTON, true, S_OK, DROPEFFECT_COPY,
       DROPEFFECT_COPY, S_OK, "enter over drop", ""},
      {"the control refuses: the owner opens it", DROPEFFECT_NONE, MK_LBUTTON, true, S_OK, 5, 5,
       S_OK, "enter over leave", "enter:5 over:5 drop"},
      {"the control only scrolls: the owner opens it", DROPEFFECT_SCROLL, MK_LBUTTON, true, S_OK,
       DROPEFFECT_SCROLL, 5, S_OK, "enter over leave", "over:5 drop"},
      {"the owner took text: reported as a failed drop", DROPEFFECT_NONE, MK_LBUTTON, true,
       CDropTarget::kTakenAsText, 5, 5, E_INVALIDARG, "enter over leave", "enter:5 over:5 drop"},
      {"the owner's failure is passed on", DROPEFFECT_NONE, MK_LBUTTON, true, E_OUTOFMEMORY, 5, 5,
       E_OUTOFMEMORY, "enter over leave", "enter:5 over:5 drop"},
      {"no control target", kNoControl, MK_LBUTTON, true, S_OK, 5, 5, S_OK, "",
       "enter:5 over:5 drop"},
      {"a drag that leaves goes back to the control", DROPEFFECT_NONE, MK_LBUTTON, false, S_OK, 5,
       5, S_OK, "enter over leave", "enter:5 over:5"},
      {"a drag that leaves without a control", kNoControl, MK_LBUTTON, false, S_OK, 5, 5, S_OK, "",
       "enter:5 over:5 leave"},
      {"right button: refused", DROPEFFECT_COPY, MK_LBUTTON | MK_RBUTTON, false, S_OK,
       DROPEFFECT_NONE, DROPEFFECT_NONE, S_OK, "leave", ""},
      {"no left button: refused", DROPEFFECT_COPY, MK_MBUTTON, false, S_OK, DROPEFFECT_NONE,
       DROPEFFECT_NONE, S_OK, "leave", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeControlTarget control(c.control_effect == kNoControl ? 0 : c.control_effect);
    RecordingOwner owner(c.owner_drop);
    test_support::FakeDataObject data;
    data.SetText(CF_UNICODETEXT, L"text");
    IDropTarget* raw = nullptr;
    ASSERT_EQ(
        CDropTarget::Create(c.control_effect == kNoControl ? nullptr : &control, &owner, &raw),
        S_OK);
    // Adopt takes over the reference Create returned without adding one, so the pointer's release
    // at the end of the case is the last one.
    const auto target = base::win::ComPtr<IDropTarget>::Adopt(raw);

    DWORD effect = kAllEffects;
    EXPECT_EQ(target->DragEnter(&data, c.keys, kPoint, &effect), S_OK);
    EXPECT_EQ(effect, c.enter_effect);
    effect = kAllEffects;
    EXPECT_EQ(target->DragOver(c.keys, kPoint, &effect), S_OK);
    EXPECT_EQ(effect, c.over_effect);
    if (c.drop) {
      EXPECT_EQ(target->Drop(&data, 0, kPoint, &effect), c.result);
    } else {
      EXPECT_EQ(target->DragLeave(), c.result);
    }
    EXPECT_EQ(Joined(control.calls), c.control_calls);
    EXPECT_EQ(Joined(owner.calls), c.owner_calls);
  }
}

TEST_F(CDropTargetTest, QueryInterfaceCountsAndTheLastReleaseLetsTheControlTargetGo) {
  FakeControlTarget control(DROPEFFECT_NONE);
  RecordingOwner owner;
  IDropTarget* target = nullptr;
  ASSERT_EQ(CDropTarget::Create(&control, &owner, &target), S_OK);
  // Create adds one reference to the control target's starting 1.
  EXPECT_EQ(control.references, 2u);  // the wrapper holds one

  // What RegisterDragDrop or the control may do: ask again, and let that go.
  for (const IID* iid : {&IID_IUnknown, &IID_IDropTarget}) {
    void* again = nullptr;
    ASSERT_EQ(target->QueryInterface(*iid, &again), S_OK);
    EXPECT_EQ(again, static_cast<void*>(target));
    // Each successful QueryInterface adds a reference, and releasing it brings the count back to
    // Create's single reference.
    EXPECT_EQ(static_cast<IUnknown*>(again)->Release(), 1u);
  }
  // The out pointer starts non-null, to show that a refused interface clears it.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(target->QueryInterface(IID_IDataObject, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // Still alive: a drag works.
  test_support::FakeDataObject data;
  DWORD effect = kAllEffects;
  EXPECT_EQ(target->DragEnter(&data, MK_LBUTTON, kPoint, &effect), S_OK);
  EXPECT_EQ(target->DragLeave(), S_OK);

  // The last release returns 0 and lets go of the control target, whose count returns to its own
  // 1.
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(control.references, 1u);
}

TEST_F(CDropTargetTest, ARegisteredWrapperLivesUntilItIsRevoked) {
  FakeControlTarget control(DROPEFFECT_NONE);
  RecordingOwner owner;
  IDropTarget* target = nullptr;
  ASSERT_EQ(CDropTarget::Create(&control, &owner, &target), S_OK);
  const HWND window = ::CreateWindowExW(0, L"Static", L"drop", WS_POPUP, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(::RegisterDragDrop(window, target), S_OK);
  // The control hands its reference over to the registration.
  EXPECT_GE(target->Release(), 1u);
  EXPECT_EQ(control.references, 2u);
  // Revoking drops the registration's reference, which is the last one, and the wrapper then
  // releases the control target.
  EXPECT_EQ(::RevokeDragDrop(window), S_OK);
  EXPECT_EQ(control.references, 1u);
  ::DestroyWindow(window);
}

}  // namespace
