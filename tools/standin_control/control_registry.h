// The live stand-in controls of the process, for the test channel's thread, which reaches a
// control only through its message-only window.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_REGISTRY_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_REGISTRY_H_

#include <windows.h>

#include <mutex>
#include <optional>
#include <vector>

namespace standin {

struct ControlEntry {
  int id = 0;
  HWND notify = nullptr;
  DWORD thread = 0;
};

class ControlRegistry {
 public:
  static ControlRegistry& Get();

  void Add(const ControlEntry& entry);
  void Remove(int id);
  [[nodiscard]] std::vector<ControlEntry> List() const;
  [[nodiscard]] std::optional<ControlEntry> Find(int id) const;

 private:
  ControlRegistry() = default;
  mutable std::mutex lock_;
  std::vector<ControlEntry> entries_;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_REGISTRY_H_
