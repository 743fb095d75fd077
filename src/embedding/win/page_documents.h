// The documents of a page: the top document and, depth first, the documents of its frames, as
// find-in-page and the term highlights search them.
#ifndef TESSEL_EMBEDDING_WIN_PAGE_DOCUMENTS_H_
#define TESSEL_EMBEDDING_WIN_PAGE_DOCUMENTS_H_

#include <mshtml.h>

#include <vector>

#include "base/win/com_ptr.h"

namespace page_documents {

// top: the control's document (any interface of it). Frames nested deeper than a page would
// sensibly go, or beyond a bound on their number, are left out.
[[nodiscard]] std::vector<base::win::ComPtr<IHTMLDocument2>> List(IDispatch* top);

// The place of document in documents (COM identity), or documents.size().
[[nodiscard]] std::size_t IndexOf(const std::vector<base::win::ComPtr<IHTMLDocument2>>& documents,
                                  IUnknown* document);

// A text range over the document's body, where find-in-page and the term highlights search;
// null when the document has no body or the body makes no range.
[[nodiscard]] base::win::ComPtr<IHTMLTxtRange> BodyTextRange(IHTMLDocument2* document);

}  // namespace page_documents

#endif  // TESSEL_EMBEDDING_WIN_PAGE_DOCUMENTS_H_
