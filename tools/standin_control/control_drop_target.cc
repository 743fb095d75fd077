/*
 * Implements the control's IDropTarget. DragEnter checks once whether the dragged data offers
 * Unicode text in global memory and caches the answer in has_text_. DragEnter and DragOver then
 * offer a copy only while that text is over an INPUT element, found by hit-testing the server
 * window. Drop reads the text again, writes it into that element's value attribute and repaints.
 * DragLeave and Drop both clear the cached flag, so each drag must begin with DragEnter, and every
 * call is logged under the control's id, or 0 once Disconnect has cleared the owner.
 */
#include "control_drop_target.h"

#include <string>

#include "call_log.h"
#include "html_document.h"
#include "text.h"
#include "web_browser_control.h"

namespace standin {
namespace {

// Copies the CF_UNICODETEXT payload, up to its first null, into a string. Null data, a failed
// GetData or a lock returning null all yield an empty string, and the medium is released whenever
// GetData succeeded.
std::wstring TextOf(IDataObject* data) {
  if (!data) return {};
  FORMATETC format{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return {};
  std::wstring text;
  if (const auto* locked = static_cast<const wchar_t*>(::GlobalLock(medium.hGlobal))) {
    text = locked;
    ::GlobalUnlock(medium.hGlobal);
  }
  ::ReleaseStgMedium(&medium);
  return text;
}

// QueryGetData must return exactly S_OK: S_FALSE or any error counts as no text.
bool HasText(IDataObject* data) {
  if (!data) return false;
  FORMATETC format{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  return data->QueryGetData(&format) == S_OK;
}

}  // namespace

bool ControlDropTarget::OverInput(POINTL point) const {
  // Without an owner or a server window, nothing can be under the point.
  if (!control_ || !control_->windows().server()) return false;
  // OLE passes screen coordinates, while HitTest takes client coordinates of the server window.
  POINT client{point.x, point.y};
  ::ScreenToClient(control_->windows().server(), &client);
  const WebBrowserControl::Hit hit = control_->HitTest(client);
  return hit.element && hit.element->Is(u"INPUT");
}

HRESULT ControlDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  // Checked once per drag, and DragOver reuses the result instead of querying the data again.
  has_text_ = HasText(data);
  *effect = has_text_ && OverInput(point) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  LogNote(control_ ? control_->id() : 0, "ControlDragEnter",
          LogFields().Add("keys", keys).Add("x", point.x).Add("y", point.y).Add("effect", *effect));
  return S_OK;
}

HRESULT ControlDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  *effect = has_text_ && OverInput(point) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  LogNote(control_ ? control_->id() : 0, "ControlDragOver", LogFields().Add("effect", *effect));
  return S_OK;
}

HRESULT ControlDropTarget::DragLeave() {
  has_text_ = false;
  LogNote(control_ ? control_->id() : 0, "ControlDragLeave");
  return S_OK;
}

HRESULT ControlDropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  // Drop does not consult has_text_ but reads the data itself. The effect stays DROPEFFECT_NONE
  // unless an element is hit and the text is non-empty, so empty text is refused like missing
  // text.
  if (control_ && OverInput(point)) {
    POINT client{point.x, point.y};
    ::ScreenToClient(control_->windows().server(), &client);
    const WebBrowserControl::Hit hit = control_->HitTest(client);
    const std::wstring text = TextOf(data);
    if (hit.element && !text.empty()) {
      hit.element->SetAttribute(u"value", std::u16string(AsU16(text)));
      *effect = DROPEFFECT_COPY;
      control_->Repaint();
    }
  }
  LogNote(control_ ? control_->id() : 0, "ControlDrop", LogFields().Add("effect", *effect));
  // Clears the cached flag as DragLeave does, which ends this drag.
  has_text_ = false;
  return S_OK;
}

}  // namespace standin
