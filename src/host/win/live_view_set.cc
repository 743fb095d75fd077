#include "host/win/live_view_set.h"

#include <map>
#include <mutex>

#include "base/win/critical_section.h"

namespace {

struct Views {
  base::CriticalSection lock;
  std::map<std::uintptr_t, LiveView*> by_address;  // under lock
};

// Never destroyed: views may outlive static destruction.
Views& AllViews() {
  static Views* const views = new Views();
  return *views;
}

}  // namespace

void LiveViewSet::Add(const void* address, LiveView* view) {
  Views& views = AllViews();
  std::lock_guard guard(views.lock);
  views.by_address[reinterpret_cast<std::uintptr_t>(address)] = view;
}

void LiveViewSet::Remove(const void* address) noexcept {
  Views& views = AllViews();
  std::lock_guard guard(views.lock);
  views.by_address.erase(reinterpret_cast<std::uintptr_t>(address));
}

LiveView* LiveViewSet::Find(std::uintptr_t value) noexcept {
  Views& views = AllViews();
  std::lock_guard guard(views.lock);
  const auto found = views.by_address.find(value);
  return found == views.by_address.end() ? nullptr : found->second;
}
