// What text dropped on a view means: the prefixes the browser puts before the address of its own
// tab and menu drags, and whether the text is to be searched for rather than opened.
#ifndef TESSEL_EMBEDDING_DROPPED_TEXT_H_
#define TESSEL_EMBEDDING_DROPPED_TEXT_H_

#include <string_view>

namespace embedding {

// "XTabDrag:" (a tab dragged from the browser's tab strip), then "XMenuDrag:" (an item dragged
// from its menus), each removed when the text starts with it (case-sensitive).
[[nodiscard]] std::u16string_view StripBrowserDragPrefixes(std::u16string_view text) noexcept;

// True when the text reads as words to search for, false when it reads as an address or a path.
[[nodiscard]] bool LooksLikeSearchText(std::u16string_view text) noexcept;

}  // namespace embedding

#endif  // TESSEL_EMBEDDING_DROPPED_TEXT_H_
