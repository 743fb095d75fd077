/*
 * Highlights search terms across a page's documents and remembers them so they can be removed.
 * HighlightTerms does nothing when the first term and the documents' COM identities match the last
 * run. Otherwise it clears the old highlights and searches each term per document through
 * HighlightTerm, which stores each occurrence's range and segment in entries_. Clear takes the
 * segments off their documents; Forget only drops the references.
 */
#include "embedding/win/term_highlighter.h"

#include "base/win/scoped_bstr.h"
#include "embedding/win/highlight_range.h"
#include "embedding/win/page_documents.h"

using base::win::ComPtr;

namespace {

// Querying IUnknown gives COM identity, the one way two interface pointers to the same object
// compare equal. A null object or a failed query gives null.
ComPtr<IUnknown> Identity(IUnknown* object) {
  ComPtr<IUnknown> identity;
  if (object) static_cast<void>(object->QueryInterface(IID_IUnknown, identity.PutVoid()));
  return identity;
}

bool SameDocuments(std::span<const ComPtr<IHTMLDocument2>> documents,
                   const std::vector<ComPtr<IUnknown>>& identities) {
  if (documents.size() != identities.size()) return false;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    if (Identity(documents[i].Get()).Get() != identities[i].Get()) return false;
  }
  return true;
}

}  // namespace

void TermHighlighter::HighlightTerms(std::span<const ComPtr<IHTMLDocument2>> documents,
                                     std::span<const std::wstring> terms) {
  const std::wstring first = terms.empty() ? std::wstring() : terms.front();
  // The same text again keeps its highlights, but only while they still stand on this page: after
  // they were cleared, or on a new page, they are made again.
  if (first == last_text_ && !highlighted_documents_.empty() &&
      SameDocuments(documents, highlighted_documents_)) {
    return;
  }
  last_text_ = first;
  Clear();
  for (const ComPtr<IHTMLDocument2>& document : documents) {
    // The colour index restarts for each document and moves on only after a term that was found.
    // With terms a, b, c and b absent, a gets colour 0 and c gets colour 1.
    std::size_t colour = 0;
    for (const std::wstring& term : terms) {
      if (term.empty()) continue;
      bool hit = false;
      // A document with no body range skips its remaining terms.
      if (!HighlightTerm(document, term, kTermColours[colour], hit)) break;
      if (hit) colour = (colour + 1) % std::size(kTermColours);
    }
  }
  for (const ComPtr<IHTMLDocument2>& document : documents) {
    // Identities are kept even for documents where nothing was found, so the next call compares
    // against the full list.
    highlighted_documents_.push_back(Identity(document.Get()));
  }
}

bool TermHighlighter::HighlightTerm(const ComPtr<IHTMLDocument2>& document,
                                    const std::wstring& term, const wchar_t* colour, bool& hit) {
  const ComPtr<IHTMLTxtRange> range = page_documents::BodyTextRange(document.Get());
  if (!range) return false;
  const base::win::ScopedBstr text(term);
  for (;;) {
    VARIANT_BOOL found = VARIANT_FALSE;
    // A failed search, or one that finds nothing, ends the term as a success.
    if (FAILED(range->findText(text.Get(), 1, 0, &found)) || found != VARIANT_TRUE) return true;
    hit = true;
    // Each occurrence keeps a range of its own; the search goes on from a copy.
    ComPtr<IHTMLTxtRange> occurrence;
    if (FAILED(range->duplicate(occurrence.Put())) || !occurrence) return true;
    ComPtr<IHighlightSegment> segment = HighlightRange(occurrence.Get(), document.Get(), colour, 0);
    entries_.push_back({document, occurrence, std::move(segment)});
    // Collapsing to the end makes the next search start after this occurrence, so each occurrence
    // is found once. A failed collapse ends the term.
    if (FAILED(range->collapse(VARIANT_FALSE))) return true;
  }
}

void TermHighlighter::Clear() {
  for (Entry& entry : entries_) RemoveHighlight(entry.document.Get(), entry.segment.Get());
  entries_.clear();
  highlighted_documents_.clear();
}

// Unlike Clear, it does not call into the documents, so their highlights stay where they are.
void TermHighlighter::Forget() {
  entries_.clear();
  highlighted_documents_.clear();
}
