/*
 * Answers GetPointers by finding this segment's id in the owning document's highlight list and
 * moving both markup pointers onto that record's begin and end.
 */
#include "highlight_segment.h"

#include "markup_pointer.h"

namespace standin {

HRESULT HighlightSegment::GetPointers(IMarkupPointer* start, IMarkupPointer* end) {
  MarkupPointer* first = MarkupPointer::Unwrap(start);
  MarkupPointer* last = MarkupPointer::Unwrap(end);
  if (!first || !last) return E_INVALIDARG;
  for (const HighlightRecord& record : document_->highlights()) {
    if (record.id == id_) {
      first->MoveTo(record.begin);
      last->MoveTo(record.end);
      return S_OK;
    }
  }
  return E_FAIL;  // removed
}

}  // namespace standin
