/*
 * Works out which documents find-in-page visits, and the ordinal it shows after a match; both only
 * compute indices, and the caller does the searching.
 */
#include "host/find_walk.h"

namespace find_walk {

std::vector<Visit> SearchOrder(std::size_t document_count, std::optional<std::size_t> current,
                               bool forward) {
  std::vector<Visit> order;
  if (document_count == 0) return order;
  const bool listed = current && *current < document_count;
  const std::size_t last = document_count - 1;
  const std::size_t start = listed ? *current : (forward ? 0 : last);
  order.reserve(document_count * 2);
  if (forward) {
    for (std::size_t i = start; i < document_count; ++i) order.push_back({i, listed && i == start});
    for (std::size_t i = 0; i < document_count; ++i) order.push_back({i, false});
  } else {
    // Counting i down from start + 1 with the test i-- > 0 visits start through 0 without the
    // unsigned index wrapping below zero; start 2 yields 2, 1, 0.
    for (std::size_t i = start + 1; i-- > 0;) order.push_back({i, listed && i == start});
    for (std::size_t i = document_count; i-- > 0;) order.push_back({i, false});
  }
  return order;
}

std::int32_t NextOrdinal(std::int32_t ordinal, std::int32_t matches, bool forward) noexcept {
  if (forward) {
    const std::int32_t next = ordinal + 1;
    return next > matches ? 1 : next;
  }
  // No active match yet: going backward finds the last one.
  if (ordinal < 1) return matches;
  const std::int32_t next = ordinal - 1;
  // Wrapping back from the first: ordinal 1 of 5 gives 0, then 0 + 5 = 5.
  return next < 1 ? next + matches : next;
}

}  // namespace find_walk
