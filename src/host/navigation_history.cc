#include "host/navigation_history.h"

#include <algorithm>

namespace {

// Moves target into place from the end of from: the shown page and each page stepped over
// (other than target) go onto to. Returns the number of steps, 0 when target is not in from.
int MoveTo(std::int32_t target, std::int32_t& page_id, std::vector<std::int32_t>& from,
           std::vector<std::int32_t>& to) {
  const auto found = std::find(from.rbegin(), from.rend(), target);
  if (found == from.rend()) return 0;
  const auto steps = static_cast<int>(found - from.rbegin()) + 1;
  if (page_id != NavigationHistory::kNoPage) to.push_back(page_id);
  page_id = target;
  for (int i = 0; i < steps; ++i) {
    const std::int32_t passed = from.back();
    from.pop_back();
    if (passed != page_id) to.push_back(passed);
  }
  return steps;
}

}  // namespace

void NavigationHistory::Push(std::int32_t new_page_id) {
  if (page_id_ != kNoPage) back_list_.push_back(page_id_);
  page_id_ = new_page_id;
}

NavigationHistory::Travel NavigationHistory::TravelTo(std::int32_t target) {
  if (const int steps = MoveTo(target, page_id_, back_list_, forward_list_); steps > 0) {
    return {steps, true};
  }
  if (const int steps = MoveTo(target, page_id_, forward_list_, back_list_); steps > 0) {
    return {steps, false};
  }
  return {};
}
