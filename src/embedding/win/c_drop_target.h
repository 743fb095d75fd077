// CDropTarget: the drop target a view hands the control in place of the control's own. A drag
// goes to the control first (text into a field of the page, the page's own drags); what the
// control refuses goes to the owner (the hosting window), which opens dropped files, links and
// addresses in new tabs and searches for dropped words. A drop goes wholly to one of the two:
// to the control when it accepted the last DragOver, else to the owner.
//
// Runs on the control thread that owns the control (OLE delivers drags to the target window's
// thread). Reference counted; the control holds it while it is registered.
#ifndef TESSEL_EMBEDDING_WIN_C_DROP_TARGET_H_
#define TESSEL_EMBEDDING_WIN_C_DROP_TARGET_H_

#include <windows.h>
// After windows.h, which it needs.
#include <ole2.h>
#include <shlobj.h>

#include <atomic>

#include "base/win/com_ptr.h"
#include "embedding/win/x_drop.h"

class CDropTarget final : public IDropTarget {
 public:
  // The drop effect of a drag the owner takes: copy or link.
  static constexpr DWORD kOwnerEffect = DROPEFFECT_COPY | DROPEFFECT_LINK;
  // What the owner's Drop returns when it took the drop as text.
  static constexpr HRESULT kTakenAsText = 1;

  // A new wrapper around control_target (may be null; one reference is taken) for owner (which
  // outlives the control, and so the wrapper); the caller gets the one reference.
  [[nodiscard]] static HRESULT Create(IDropTarget* control_target, XDrop* owner,
                                      IDropTarget** out) noexcept;

  CDropTarget(const CDropTarget&) = delete;
  CDropTarget& operator=(const CDropTarget&) = delete;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IDropTarget
  STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
  STDMETHODIMP DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  STDMETHODIMP DragLeave() override;
  STDMETHODIMP Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

 private:
  CDropTarget(IDropTarget* control_target, XDrop* owner) noexcept;
  ~CDropTarget() = default;

  base::win::ComPtr<IDropTarget> control_target_;
  // Draws the drag image over the view; null when the system has none (drags work without it).
  base::win::ComPtr<IDropTargetHelper> drag_image_;
  XDrop* owner_;
  // The control took the last DragOver of this drag.
  bool control_accepted_ = false;
  std::atomic<ULONG> references_ = 1;
};

#endif  // TESSEL_EMBEDDING_WIN_C_DROP_TARGET_H_
