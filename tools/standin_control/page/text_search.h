// Searching a document's text stream the way text ranges do: forward or backward within a window
// of the stream, optionally matching case and whole words.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_PAGE_TEXT_SEARCH_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_PAGE_TEXT_SEARCH_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace standin::page {

struct TextSearch {
  bool backward = false;
  bool match_case = false;
  bool whole_word = false;
};

// The start of the first (forward) or last (backward) occurrence of needle that lies wholly in
// text[window_begin, window_end); nullopt for none or an empty needle.
[[nodiscard]] std::optional<size_t> FindInText(std::u16string_view text, std::u16string_view needle,
                                               size_t window_begin, size_t window_end,
                                               TextSearch how);

// Simple case folding for search: ASCII, Latin-1, Greek and Cyrillic capitals.
[[nodiscard]] char16_t FoldCase(char16_t c) noexcept;

}  // namespace standin::page

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_PAGE_TEXT_SEARCH_H_
