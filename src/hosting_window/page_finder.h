// PageFinder: find in page for one hosting window, on its control thread. Each request counts the
// visible matches of the text in the page's documents, moves to the next (or previous) visible
// match from the current one, across documents and around the end of the page, shows it above
// the term highlights, scrolls it into view and reports where it is.
#ifndef TESSEL_HOSTING_WINDOW_PAGE_FINDER_H_
#define TESSEL_HOSTING_WINDOW_PAGE_FINDER_H_

#include <mshtml.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/win/com_ptr.h"
#include "embedding/win/term_highlighter.h"

class PageFinder {
 public:
  // The current match's colour and its place above the term highlights.
  static constexpr wchar_t kMatchColour[] = L"#ff9632";
  static constexpr LONG kMatchPriority = 9;
  // Counting stops after this long; the count so far stands.
  static constexpr std::uint32_t kCountBudgetMs = 1000;
  // The longest search text used (the term record's slot).
  static constexpr std::size_t kMaxTextChars = 2083;

  struct Result {
    std::int32_t matches = 0;
    std::int32_t ordinal = 0;
    RECT rect{};  // the element of the match shown (left, top, right, bottom); empty for none
  };

  PageFinder() = default;
  PageFinder(const PageFinder&) = delete;
  PageFinder& operator=(const PageFinder&) = delete;
  ~PageFinder();

  // top_document: the control's document (null when it has none).
  [[nodiscard]] Result Find(IDispatch* top_document, const std::wstring& text,
                            bool forward) noexcept;
  // Stop finding: the current match and every term highlight are taken off. The last search
  // text is kept.
  void Stop() noexcept;
  // The control is going: every reference into its documents is let go, on the control thread,
  // without touching the documents.
  void Release() noexcept;

 private:
  using Documents = std::vector<base::win::ComPtr<IHTMLDocument2>>;

  void Reset();
  [[nodiscard]] std::int32_t CountMatches(const Documents& documents, const std::wstring& text);
  // The next visible match in document from range_; true when one was found.
  bool FindStep(const base::win::ComPtr<IHTMLDocument2>& document, const std::wstring& text,
                bool forward, RECT& rect);
  void RemoveMatchHighlight();

  TermHighlighter terms_;
  std::wstring last_text_;
  base::win::ComPtr<IHTMLTxtRange> range_;
  base::win::ComPtr<IHTMLDocument2> current_document_;
  std::int32_t matches_ = 0;
  std::int32_t ordinal_ = 0;
  base::win::ComPtr<IHTMLDocument2> match_document_;
  base::win::ComPtr<IHighlightSegment> match_segment_;
};

#endif  // TESSEL_HOSTING_WINDOW_PAGE_FINDER_H_
