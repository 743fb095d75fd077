// IDMap: a table from 32-bit ids to objects it does not own.
//
//   base::IDMap<IPC::Channel::Listener> routes;
//   routes.AddWithID(listener, routing_id);   // inserts, or replaces what that id held
//   if (IPC::Channel::Listener* to = routes.Lookup(routing_id)) ...
//   routes.Remove(routing_id);                 // an id that is not there: nothing
//
// Add hands out ids itself, counting from 1; a table filled with AddWithID never uses them.
#ifndef TESSEL_BASE_ID_MAP_H_
#define TESSEL_BASE_ID_MAP_H_

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "base/logging.h"

namespace base {

template <class T>
class IDMap {
 public:
  using KeyType = std::int32_t;

  IDMap() = default;
  IDMap(const IDMap&) = delete;
  IDMap& operator=(const IDMap&) = delete;

  // Adding a null object stops the process while this is set; it is off unless a user asks.
  void set_check_on_null_data(bool check) noexcept { check_on_null_data_ = check; }

  // Stores data under the next automatic id and returns that id.
  KeyType Add(T* data) {
    CheckData(data);
    const KeyType id = next_id_++;
    data_[id] = data;
    return id;
  }

  // Stores data under id, replacing whatever the id held.
  void AddWithID(T* data, KeyType id) {
    CheckData(data);
    data_[id] = data;
  }

  void Remove(KeyType id) noexcept { data_.erase(id); }

  // The object under id, or null.
  [[nodiscard]] T* Lookup(KeyType id) const noexcept {
    const auto found = data_.find(id);
    return found == data_.end() ? nullptr : found->second;
  }

  [[nodiscard]] bool IsEmpty() const noexcept { return data_.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return data_.size(); }

 private:
  void CheckData(const T* data) const {
    if (check_on_null_data_) Check(data != nullptr, "data");
  }

  std::unordered_map<KeyType, T*> data_;
  KeyType next_id_ = 1;
  bool check_on_null_data_ = false;
};

}  // namespace base

#endif  // TESSEL_BASE_ID_MAP_H_
