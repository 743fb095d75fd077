/*
 * Stores each valid URL's spec with its fragment removed, so "#a" and "#b" forms of a page count
 * as one.
 */
#include "tools/browser_sim/visited_links.h"

namespace browser_sim {

void VisitedLinks::Add(const GURL& url) {
  if (url.is_valid()) urls_.insert(url.GetWithoutRef().spec());
}

bool VisitedLinks::IsVisited(const GURL& url) const {
  return url.is_valid() && urls_.contains(url.GetWithoutRef().spec());
}

}  // namespace browser_sim
