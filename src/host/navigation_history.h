// A view's own record of its pages: the page shown and the pages behind and ahead of it, by page
// identifier, most recent last. The browser's back and forward requests name a page identifier;
// these lists turn it into single steps of the control's travel log. Not thread-safe: its view
// serialises every use (ViewNavigation).
#ifndef TESSEL_HOST_NAVIGATION_HISTORY_H_
#define TESSEL_HOST_NAVIGATION_HISTORY_H_

#include <cstdint>
#include <vector>

class NavigationHistory {
 public:
  static constexpr std::int32_t kNoPage = -1;

  // How a history request moves the control: steps single GoBack (back) or GoForward requests.
  struct Travel {
    int steps = 0;
    bool back = false;
  };

  [[nodiscard]] std::int32_t page_id() const noexcept { return page_id_; }
  [[nodiscard]] const std::vector<std::int32_t>& back_list() const noexcept { return back_list_; }
  [[nodiscard]] const std::vector<std::int32_t>& forward_list() const noexcept {
    return forward_list_;
  }

  // The browser names the page it is about to show.
  void set_page_id(std::int32_t page_id) noexcept { page_id_ = page_id; }
  void ClearForward() noexcept { forward_list_.clear(); }

  // A new page with the identifier new_page_id: the shown one (if any) goes on the back list.
  void Push(std::int32_t new_page_id);

  // Moves to target when it is in one of the lists (the back list first, each from its end): the
  // shown page and every page stepped over go onto the other list. Nothing when it is in neither.
  [[nodiscard]] Travel TravelTo(std::int32_t target);

 private:
  std::int32_t page_id_ = kNoPage;
  std::vector<std::int32_t> back_list_;
  std::vector<std::int32_t> forward_list_;
};

#endif  // TESSEL_HOST_NAVIGATION_HISTORY_H_
