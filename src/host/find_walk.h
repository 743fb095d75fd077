// The order in which find-in-page searches the page's documents (the top document, then its
// frames' documents, depth first) for the next match, and the active-match ordinal it reports.
#ifndef TESSEL_HOST_FIND_WALK_H_
#define TESSEL_HOST_FIND_WALK_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace find_walk {

// One document to search. from_current: the search continues from the current match (the first
// visit of the current document); otherwise the whole document is searched.
struct Visit {
  std::size_t document = 0;
  bool from_current = false;
};

// From the current document (the first going forward, the last going backward, when there is
// none or it is no longer listed) toward the search direction to the end of the list, then once
// more over the whole list in that direction; the caller stops at the first document that has a
// match. Going backward the list is walked backward, so that the match found is always the one
// before the current match in page order and the ordinal stays right.
[[nodiscard]] std::vector<Visit> SearchOrder(std::size_t document_count,
                                             std::optional<std::size_t> current, bool forward);

// The active ordinal after a match is shown: one on going forward, back to 1 after the last;
// one back going backward, to the last (ordinal + matches) before the first; with no active
// match (0) going backward, the last.
[[nodiscard]] std::int32_t NextOrdinal(std::int32_t ordinal, std::int32_t matches,
                                       bool forward) noexcept;

}  // namespace find_walk

#endif  // TESSEL_HOST_FIND_WALK_H_
