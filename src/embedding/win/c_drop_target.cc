/*
 * Wraps the control's drop target so each drag goes to the control first and, when the control
 * shows no effect, to the owner with the copy-or-link effect. DragOver records in
 * control_accepted_ whether the control took the drag, and Drop hands the drop to whichever side
 * that flag names. When the control saw the drag but did not take it, it is told the drag left.
 * The system drag-image helper, when one was created, is told of every step. The wrapper counts
 * its own references, starting at one, and deletes itself when they reach zero.
 */
#include "embedding/win/c_drop_target.h"

#include <new>

namespace {

// Only left-button drags are taken; a right-button drag would ask for a menu this view lacks.
bool RefusedKeys(DWORD keys) noexcept { return !(keys & MK_LBUTTON) || (keys & MK_RBUTTON); }

// Calls into the control may throw (a C++ exception from an in-process server); the call then
// counts as failed.
template <class F>
HRESULT CallControl(F&& call) noexcept {
  try {
    return call();
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace

HRESULT CDropTarget::Create(IDropTarget* control_target, XDrop* owner, IDropTarget** out) noexcept {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CDropTarget(control_target, owner);
  return *out ? S_OK : E_OUTOFMEMORY;
}

CDropTarget::CDropTarget(IDropTarget* control_target, XDrop* owner) noexcept
    : control_target_(control_target), owner_(owner) {
  static_cast<void>(::CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IDropTargetHelper, drag_image_.PutVoid()));
}

STDMETHODIMP CDropTarget::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDropTarget) {
    // Counted like any COM object: a QueryInterface and Release pair leaves the wrapper alive.
    *out = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CDropTarget::AddRef() { return references_.fetch_add(1) + 1; }

STDMETHODIMP_(ULONG) CDropTarget::Release() {
  // fetch_sub returns the count before the decrement. From one reference, left is 0 and the
  // wrapper deletes itself; left is computed before the delete, so nothing of this is read
  // afterwards.
  const ULONG left = references_.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP CDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  control_accepted_ = false;
  // Refused keys give no effect and S_OK, so neither the control nor the owner sees this drag.
  if (RefusedKeys(keys)) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  POINT at{point.x, point.y};
  if (drag_image_) drag_image_->DragEnter(nullptr, data, &at, *effect);
  if (control_target_) {
    const HRESULT result =
        CallControl([&] { return control_target_->DragEnter(data, keys, point, effect); });
    // DragEnter leaves control_accepted_ false even when the control shows an effect; only
    // DragOver sets it, so a drop right after DragEnter goes to the owner.
    if (*effect != DROPEFFECT_NONE) return result;
  }
  *effect = kOwnerEffect;
  return owner_ ? owner_->DragEnter(data, keys, point, effect) : S_FALSE;
}

STDMETHODIMP CDropTarget::DragOver(DWORD keys, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  if (RefusedKeys(keys)) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  POINT at{point.x, point.y};
  if (drag_image_) drag_image_->DragOver(&at, *effect);
  if (control_target_) {
    const HRESULT result =
        CallControl([&] { return control_target_->DragOver(keys, point, effect); });
    // Scrolling alone is the control moving the page under the drag, not taking it.
    if (*effect != DROPEFFECT_NONE && *effect != DROPEFFECT_SCROLL) {
      control_accepted_ = true;
      return result;
    }
  }
  *effect = kOwnerEffect;
  // The owner may narrow *effect, but its return value is not passed on: the method reports S_OK.
  if (owner_) static_cast<void>(owner_->DragOver(keys, point, effect));
  control_accepted_ = false;
  return S_OK;
}

STDMETHODIMP CDropTarget::DragLeave() {
  if (drag_image_) drag_image_->DragLeave();
  if (control_target_) {
    control_accepted_ = false;
    return CallControl([&] { return control_target_->DragLeave(); });
  }
  if (owner_) static_cast<void>(owner_->DragLeave());
  return S_OK;
}

STDMETHODIMP CDropTarget::Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  POINT at{point.x, point.y};
  if (drag_image_) drag_image_->Drop(data, &at, *effect);
  if (control_target_) {
    if (control_accepted_) {
      control_accepted_ = false;
      return CallControl([&] { return control_target_->Drop(data, keys, point, effect); });
    }
    // The control saw this drag but did not take it, so it is told the drag left before the owner
    // gets the drop.
    static_cast<void>(CallControl([&] { return control_target_->DragLeave(); }));
  }
  const HRESULT result = owner_ ? owner_->Drop(data, keys, point, effect) : kTakenAsText;
  // An owner result of kTakenAsText, and a missing owner, are both reported as E_INVALIDARG.
  return result == kTakenAsText ? E_INVALIDARG : result;
}
