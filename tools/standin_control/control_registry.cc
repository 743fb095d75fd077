/*
 * Keeps a process-wide list of control entries behind one mutex that every method locks. List and
 * Find return copies, so no caller holds a reference into the vector once the lock is released.
 */
#include "control_registry.h"

#include <algorithm>

namespace standin {

ControlRegistry& ControlRegistry::Get() {
  static ControlRegistry* registry = new ControlRegistry();  // used by all threads to the end
  return *registry;
}

void ControlRegistry::Add(const ControlEntry& entry) {
  std::lock_guard guard(lock_);
  entries_.push_back(entry);
}

void ControlRegistry::Remove(int id) {
  std::lock_guard guard(lock_);
  // Removes every entry with that id, so duplicates added under one id all go; an unknown id
  // changes nothing.
  std::erase_if(entries_, [id](const ControlEntry& e) { return e.id == id; });
}

std::vector<ControlEntry> ControlRegistry::List() const {
  std::lock_guard guard(lock_);
  return entries_;
}

std::optional<ControlEntry> ControlRegistry::Find(int id) const {
  std::lock_guard guard(lock_);
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [id](const ControlEntry& e) { return e.id == id; });
  if (it == entries_.end()) return std::nullopt;
  return *it;
}

}  // namespace standin
