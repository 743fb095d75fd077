/*
 * Keeps a position in a document's text stream as a single offset together with a positioned flag.
 * The pointer is placed from an element's text bounds or copied from another pointer. It can be
 * compared with another pointer by plain offset order, and CurrentScope asks the page for the
 * element around that offset. Gravity and cling are stored and reported back, but no method here
 * uses them when moving. Other pointers are recognised through Unwrap, so comparisons work only
 * between pointers of this class.
 */
#include "markup_pointer.h"

#include <functional>

#include "html_element.h"

namespace standin {

HRESULT MarkupPointer::OwningDoc(IHTMLDocument2** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A pointer made without a document has no owner to report.
  if (!document_) return E_FAIL;
  return document_->QueryInterface(__uuidof(IHTMLDocument2), reinterpret_cast<void**>(out));
}

HRESULT MarkupPointer::Gravity(POINTER_GRAVITY* out) {
  if (!out) return E_POINTER;
  *out = gravity_;
  return S_OK;
}

HRESULT MarkupPointer::SetGravity(POINTER_GRAVITY gravity) {
  gravity_ = gravity;
  return S_OK;
}

HRESULT MarkupPointer::Cling(WINBOOL* out) {
  if (!out) return E_POINTER;
  *out = cling_ ? TRUE : FALSE;
  return S_OK;
}

HRESULT MarkupPointer::SetCling(WINBOOL cling) {
  cling_ = cling != FALSE;
  return S_OK;
}

HRESULT MarkupPointer::Unposition() {
  // Only the flag is cleared; position_ keeps its old value, but comparisons and CurrentScope
  // reject an unpositioned pointer.
  positioned_ = false;
  return S_OK;
}

HRESULT MarkupPointer::IsPositioned(WINBOOL* out) {
  if (!out) return E_POINTER;
  *out = positioned_ ? TRUE : FALSE;
  return S_OK;
}

HRESULT MarkupPointer::MoveAdjacentToElement(IHTMLElement* element, ELEMENT_ADJACENCY where) {
  HtmlElement* e = HtmlElement::Unwrap(element);
  // The element must belong to this pointer's document.
  if (!e || &e->document() != document_.Get()) return E_INVALIDARG;
  // Both "Begin" adjacencies map to the element's text_begin and both "End" adjacencies map to
  // text_end, so BeforeBegin and AfterBegin give the same offset.
  const bool at_start = where == ELEM_ADJ_BeforeBegin || where == ELEM_ADJ_AfterBegin;
  MoveTo(at_start ? e->node().text_begin : e->node().text_end);
  return S_OK;
}

HRESULT MarkupPointer::MoveToPointer(IMarkupPointer* other) {
  const MarkupPointer* pointer = Unwrap(other);
  if (!pointer || !pointer->positioned_) return E_INVALIDARG;
  // Takes over the other pointer's document as well, so a pointer can move into another document
  // this way.
  document_ = pointer->document_;
  MoveTo(pointer->position_);
  return S_OK;
}

HRESULT MarkupPointer::CurrentScope(IHTMLElement** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!positioned_ || !document_) return E_UNEXPECTED;
  page::Node* element = document_->page().ElementAroundRange(position_, position_);
  const ComPtr<HtmlElement> wrapper = element ? document_->ElementFor(element) : nullptr;
  // When no element surrounds the position, the result is null and the call still succeeds.
  return wrapper ? wrapper->QueryInterface(__uuidof(IHTMLElement), reinterpret_cast<void**>(out))
                 : S_OK;
}

template <class Compare>
HRESULT MarkupPointer::CompareWith(IMarkupPointer* other, WINBOOL* out, Compare compare) const {
  const MarkupPointer* pointer = Unwrap(other);
  if (!out) return E_POINTER;
  // Both pointers must be positioned. Their documents are not compared; only the offsets are.
  if (!pointer || !pointer->positioned_ || !positioned_) return E_INVALIDARG;
  *out = compare(position_, pointer->position_) ? TRUE : FALSE;
  return S_OK;
}

HRESULT MarkupPointer::IsLeftOf(IMarkupPointer* other, WINBOOL* out) {
  // With this pointer at offset 3 and the other at 7, IsLeftOf gives TRUE, and IsRightOf and
  // IsEqualTo give FALSE.
  return CompareWith(other, out, std::less<size_t>());
}
HRESULT MarkupPointer::IsLeftOfOrEqualTo(IMarkupPointer* other, WINBOOL* out) {
  return CompareWith(other, out, std::less_equal<size_t>());
}
HRESULT MarkupPointer::IsRightOf(IMarkupPointer* other, WINBOOL* out) {
  return CompareWith(other, out, std::greater<size_t>());
}
HRESULT MarkupPointer::IsRightOfOrEqualTo(IMarkupPointer* other, WINBOOL* out) {
  return CompareWith(other, out, std::greater_equal<size_t>());
}
HRESULT MarkupPointer::IsEqualTo(IMarkupPointer* other, WINBOOL* out) {
  return CompareWith(other, out, std::equal_to<size_t>());
}

}  // namespace standin
