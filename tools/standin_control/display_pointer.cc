/*
 * Stores a position as a plain offset with a positioned flag and the document it belongs to.
 * Markup pointers and other display pointers are used only after Unwrap recovers this program's
 * own objects, so any other implementation gets E_INVALIDARG. Comparisons use the raw offsets and
 * ignore whether either pointer is positioned or in the same document, and ScrollIntoView asks the
 * document's page for the box of the one-character range at the offset.
 */
#include "display_pointer.h"

#include "markup_pointer.h"

namespace standin {

// The line-context argument is ignored. The document is replaced only when the markup pointer has
// one; otherwise the previous document is kept with the new offset.
HRESULT DisplayPointer::MoveToMarkupPointer(IMarkupPointer* pointer, IDisplayPointer*) {
  const MarkupPointer* markup = MarkupPointer::Unwrap(pointer);
  if (!markup || !markup->positioned()) return E_INVALIDARG;
  if (markup->document()) document_ = ComPtr<HtmlDocument>(markup->document());
  position_ = markup->position();
  positioned_ = true;
  return S_OK;
}

HRESULT DisplayPointer::PositionMarkupPointer(IMarkupPointer* pointer) {
  MarkupPointer* markup = MarkupPointer::Unwrap(pointer);
  if (!markup || !positioned_) return E_INVALIDARG;
  markup->MoveTo(position_);
  return S_OK;
}

HRESULT DisplayPointer::MoveToPointer(IDisplayPointer* other) {
  const DisplayPointer* pointer = Unwrap(other);
  if (!pointer || !pointer->positioned_) return E_INVALIDARG;
  // Copies the document, offset and flag, so both pointers then hold the same document.
  document_ = pointer->document_;
  position_ = pointer->position_;
  positioned_ = true;
  return S_OK;
}

HRESULT DisplayPointer::IsPositioned(WINBOOL* out) {
  if (!out) return E_POINTER;
  *out = positioned_ ? TRUE : FALSE;
  return S_OK;
}

// Keeps position_ and document_, so comparisons still see the old offset.
HRESULT DisplayPointer::Unposition() {
  positioned_ = false;
  return S_OK;
}

HRESULT DisplayPointer::IsEqualTo(IDisplayPointer* other, WINBOOL* out) {
  const DisplayPointer* pointer = Unwrap(other);
  if (!out) return E_POINTER;
  if (!pointer) return E_INVALIDARG;
  *out = pointer->position_ == position_ ? TRUE : FALSE;
  return S_OK;
}

HRESULT DisplayPointer::IsLeftOf(IDisplayPointer* other, WINBOOL* out) {
  const DisplayPointer* pointer = Unwrap(other);
  if (!out) return E_POINTER;
  if (!pointer) return E_INVALIDARG;
  *out = position_ < pointer->position_ ? TRUE : FALSE;
  return S_OK;
}

HRESULT DisplayPointer::IsRightOf(IDisplayPointer* other, WINBOOL* out) {
  const DisplayPointer* pointer = Unwrap(other);
  if (!out) return E_POINTER;
  if (!pointer) return E_INVALIDARG;
  *out = position_ > pointer->position_ ? TRUE : FALSE;
  return S_OK;
}

HRESULT DisplayPointer::ScrollIntoView() {
  if (!positioned_ || !document_) return E_UNEXPECTED;
  // For offset 7, the box is taken for the range [7, 8).
  document_->ScrollIntoView(document_->page().RangeBox(position_, position_ + 1), true);
  return S_OK;
}

}  // namespace standin
