// Highlighting a text range of a document through the engine's highlight rendering services:
// black text on a background colour, above the page's own selection.
#ifndef TESSEL_EMBEDDING_WIN_HIGHLIGHT_RANGE_H_
#define TESSEL_EMBEDDING_WIN_HIGHLIGHT_RANGE_H_

#include <mshtml.h>

#include "base/win/com_ptr.h"

// The new segment, or null when the document lacks one of the services (nothing is shown then).
// background may be null (the text keeps its background); priority orders overlapping segments.
[[nodiscard]] base::win::ComPtr<IHighlightSegment> HighlightRange(IHTMLTxtRange* range,
                                                                  IHTMLDocument2* document,
                                                                  const wchar_t* background,
                                                                  LONG priority);

// Takes segment off document's highlights.
void RemoveHighlight(IHTMLDocument2* document, IHighlightSegment* segment);

#endif  // TESSEL_EMBEDDING_WIN_HIGHLIGHT_RANGE_H_
