// TermHighlighter: the search-term highlights of one hosting window. Every occurrence of each
// term in the page's documents is shown in the term's colour; the list keeps each occurrence's
// document, text range and segment so that the highlights can be taken off again. Control thread.
#ifndef TESSEL_EMBEDDING_WIN_TERM_HIGHLIGHTER_H_
#define TESSEL_EMBEDDING_WIN_TERM_HIGHLIGHTER_H_

#include <mshtml.h>

#include <span>
#include <string>
#include <vector>

#include "base/win/com_ptr.h"

class TermHighlighter {
 public:
  // The background colours of successive terms of a document, in order.
  static constexpr const wchar_t* kTermColours[] = {
      L"FFFF00", L"FF0000", L"FF00FF", L"0000FF", L"00FFFF", L"00FF00", L"FF99CC", L"CC99FF",
      L"99CCFF", L"99FFCC", L"CCFF99", L"FFCC99", L"CC0066", L"6600CC", L"0066CC", L"00CC66",
      L"66CC00", L"CC6600", L"660033", L"330066", L"003366", L"006633", L"336600", L"663300"};

  TermHighlighter() = default;
  TermHighlighter(const TermHighlighter&) = delete;
  TermHighlighter& operator=(const TermHighlighter&) = delete;
  ~TermHighlighter() { Forget(); }

  // Highlights every occurrence of the terms (empty ones skipped) in documents, after taking the
  // previous highlights off. Nothing changes when the first term is exactly the one last
  // highlighted and its highlights still stand on these same documents.
  void HighlightTerms(std::span<const base::win::ComPtr<IHTMLDocument2>> documents,
                      std::span<const std::wstring> terms);

  // Takes every highlight off its document and empties the list.
  void Clear();
  // Empties the list without touching the documents (they are gone).
  void Forget();

  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

 private:
  struct Entry {
    base::win::ComPtr<IHTMLDocument2> document;
    base::win::ComPtr<IHTMLTxtRange> range;
    base::win::ComPtr<IHighlightSegment> segment;
  };

  // The occurrences of term in document; false when the document cannot be searched.
  bool HighlightTerm(const base::win::ComPtr<IHTMLDocument2>& document, const std::wstring& term,
                     const wchar_t* colour, bool& hit);

  std::vector<Entry> entries_;
  std::wstring last_text_;
  // The documents the standing highlights were made on (empty when none stand).
  std::vector<base::win::ComPtr<IUnknown>> highlighted_documents_;
};

#endif  // TESSEL_EMBEDDING_WIN_TERM_HIGHLIGHTER_H_
