/*
 * Keeps a browser-style history as a vector of entries plus the index of the current one, which is
 * -1 while the history is empty. Adding an entry first drops everything after the current one. A
 * frame navigation adds a copy of the current entry with one frame's address changed, so going
 * back restores the earlier frame addresses.
 */
#include "travel_log.h"

namespace standin {

std::optional<std::wstring> TravelEntry::FrameUrl(const std::wstring& path) const {
  for (const auto& [frame, url] : frames) {
    if (frame == path) return url;
  }
  return std::nullopt;
}

void TravelLog::Add(TravelEntry entry) {
  // Truncates to current_ + 1 entries before appending: with 5 entries and current_ at 1, entries
  // 2 to 4 are dropped and the new entry becomes index 2.
  entries_.resize(static_cast<size_t>(current_ + 1));
  entries_.push_back(std::move(entry));
  current_ = size() - 1;
}

void TravelLog::ReplaceCurrent(TravelEntry entry) {
  if (current_ < 0) {
    Add(std::move(entry));
    return;
  }
  entries_[static_cast<size_t>(current_)] = std::move(entry);
}

void TravelLog::AddFrameEntry(const std::wstring& path, const std::wstring& url) {
  // The entry is copied rather than referenced, so the earlier entry keeps its frame addresses
  // after Add reshapes entries_.
  TravelEntry entry = current_ >= 0 ? entries_[static_cast<size_t>(current_)] : TravelEntry{};
  bool found = false;
  for (auto& [frame, frame_url] : entry.frames) {
    if (frame == path) {
      frame_url = url;
      found = true;
    }
  }
  if (!found) entry.frames.emplace_back(path, url);
  Add(std::move(entry));
}

void TravelLog::ReplaceFrameInCurrent(const std::wstring& path, const std::wstring& url) {
  if (current_ < 0) return;
  TravelEntry& entry = entries_[static_cast<size_t>(current_)];
  for (auto& [frame, frame_url] : entry.frames) {
    if (frame == path) {
      frame_url = url;
      return;
    }
  }
  entry.frames.emplace_back(path, url);
}

void TravelLog::SetCurrent(int index) noexcept {
  // Out-of-range indexes are ignored and leave the position unchanged.
  if (index >= 0 && index < size()) current_ = index;
}

void TravelLog::SetCurrentTitle(const std::wstring& title) {
  if (current_ >= 0) entries_[static_cast<size_t>(current_)].title = title;
}

const TravelEntry* TravelLog::At(int index) const noexcept {
  return index >= 0 && index < size() ? &entries_[static_cast<size_t>(index)] : nullptr;
}

}  // namespace standin
