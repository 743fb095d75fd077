// VisitedLinks: the simulated browser's history of visited pages, which answers the engine host's
// ViewHostMsg_QueryVisitedLink. Pages enter it when a tab commits them (ViewHostMsg_FrameNavigate)
// or when a scenario says the user visited them earlier. URLs are compared by their canonical text
// without the fragment, as a page's links are coloured.
#ifndef TESSEL_TOOLS_BROWSER_SIM_VISITED_LINKS_H_
#define TESSEL_TOOLS_BROWSER_SIM_VISITED_LINKS_H_

#include <cstddef>
#include <set>
#include <string>

#include "url/gurl.h"

namespace browser_sim {

class VisitedLinks {
 public:
  // Invalid and empty URLs are not recorded.
  void Add(const GURL& url);
  [[nodiscard]] bool IsVisited(const GURL& url) const;
  [[nodiscard]] std::size_t size() const noexcept { return urls_.size(); }

 private:
  std::set<std::string> urls_;
};

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_VISITED_LINKS_H_
