// FrameWindow: the simulated browser's top-level window: a strip naming the tabs, and below it one
// tab window per view, into which the engine host parents its hosting window. The newest tab is
// shown; the others are hidden, as a tabbed browser does. Window messages that the host sends to a
// tab window (its notifications, forwarded keys and mouse buttons) are reported to a handler.
#ifndef TESSEL_TOOLS_BROWSER_SIM_WIN_FRAME_WINDOW_H_
#define TESSEL_TOOLS_BROWSER_SIM_WIN_FRAME_WINDOW_H_

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser_sim {

class FrameWindow {
 public:
  using MessageHandler =
      std::function<void(std::int32_t routing_id, UINT message, WPARAM wparam, LPARAM lparam)>;

  static constexpr int kWidth = 960;
  static constexpr int kHeight = 720;
  static constexpr int kStripHeight = 28;

  // Creates and shows the frame window; null on failure.
  static std::unique_ptr<FrameWindow> Create(const std::wstring& title, MessageHandler handler);

  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;
  ~FrameWindow();

  // A tab window for the view with this routing id, filling the area below the strip; null on
  // failure.
  [[nodiscard]] HWND AddTab(std::int32_t routing_id);
  void ResizeTab(std::int32_t routing_id, int width, int height);
  // Takes the tab off the strip and hides its window (the host's windows in it stay alive until
  // the host closes them); the newest remaining tab is shown.
  void CloseTab(std::int32_t routing_id);
  // The label of the tab on the strip: its page's title ("Tab N" until there is one).
  void SetTabTitle(std::int32_t routing_id, std::wstring title);

  // Destroys every tab window, open or closed, for the next session in the same frame. Only once
  // the host has gone: its windows in the tabs go with them.
  void RemoveAllTabs();

  [[nodiscard]] HWND hwnd() const noexcept { return hwnd_; }
  // The tab window of a view, open or closed; null when there is none.
  [[nodiscard]] HWND TabWindow(std::int32_t routing_id) const;
  // The routing ids of the open tabs, oldest first.
  [[nodiscard]] const std::vector<std::int32_t>& open_tabs() const noexcept { return order_; }

 private:
  FrameWindow() = default;
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
  static LRESULT CALLBACK TabProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
  void PaintStrip(HDC dc) const;
  void LayoutTabs();

  HWND hwnd_ = nullptr;
  MessageHandler handler_;
  std::map<std::int32_t, HWND> tabs_;  // open tabs
  std::map<std::int32_t, std::wstring> titles_;
  std::vector<HWND> closed_;         // hidden, destroyed with the frame
  std::vector<std::int32_t> order_;  // open tabs, oldest first
  std::int32_t shown_ = 0;
};

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_WIN_FRAME_WINDOW_H_
