// The control's history: one entry per top-level page or frame navigation, and the current
// position. A frame navigation copies the current entry with that frame's address changed.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_TRAVEL_LOG_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_TRAVEL_LOG_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

struct TravelEntry {
  std::wstring url;    // the top-level page
  std::wstring title;  // its title when it was shown
  // Frames shown at another address than their page gave them: (frame path, url).
  std::vector<std::pair<std::wstring, std::wstring>> frames;

  [[nodiscard]] std::optional<std::wstring> FrameUrl(const std::wstring& path) const;
};

class TravelLog {
 public:
  // A new entry after the current one; forward entries are dropped.
  void Add(TravelEntry entry);
  // Replaces the current entry (location.replace), or adds the first.
  void ReplaceCurrent(TravelEntry entry);
  // A frame navigation: a copy of the current entry with the frame's address set.
  void AddFrameEntry(const std::wstring& path, const std::wstring& url);
  // A frame's location.replace: the current entry's address of that frame changes.
  void ReplaceFrameInCurrent(const std::wstring& path, const std::wstring& url);
  void SetCurrent(int index) noexcept;
  void SetCurrentTitle(const std::wstring& title);

  [[nodiscard]] int current() const noexcept { return current_; }
  [[nodiscard]] int size() const noexcept { return static_cast<int>(entries_.size()); }
  [[nodiscard]] int BackCount() const noexcept { return current_ < 0 ? 0 : current_; }
  [[nodiscard]] int ForwardCount() const noexcept { return size() - 1 - current_; }
  [[nodiscard]] const TravelEntry* At(int index) const noexcept;

 private:
  std::vector<TravelEntry> entries_;
  int current_ = -1;
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_TRAVEL_LOG_H_
