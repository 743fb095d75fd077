// The control's windows, named as the real control names them: "Shell Embedding" (a child of
// the container's window), inside it "Shell DocObject View", inside that "Internet
// Explorer_Server" (one per top-level document, painted with the page). A message-only window
// receives the control's own work (load results, posted tasks, test-channel requests).
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_WINDOWS_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_WINDOWS_H_

#include <windows.h>

namespace standin {

class WebBrowserControl;

inline constexpr wchar_t kEmbeddingClass[] = L"Shell Embedding";
inline constexpr wchar_t kDocObjectViewClass[] = L"Shell DocObject View";
inline constexpr wchar_t kServerClass[] = L"Internet Explorer_Server";
inline constexpr wchar_t kNotifyClass[] = L"Tessel Standin Control Notify";

class ControlWindows {
 public:
  explicit ControlWindows(WebBrowserControl& control) : control_(control) {}
  ControlWindows(const ControlWindows&) = delete;
  ControlWindows& operator=(const ControlWindows&) = delete;
  ~ControlWindows() { DestroyAll(); }

  // The message-only window; created with the control, on its thread.
  [[nodiscard]] bool CreateNotifyWindow();
  // "Shell Embedding" and "Shell DocObject View" inside parent at position (parent coordinates).
  [[nodiscard]] bool CreateEmbedding(HWND parent, const RECT& position);
  // Moves "Shell Embedding" with SetWindowPos and fits the inner windows to it.
  void SetPosition(const RECT& position);
  // A new "Internet Explorer_Server" for a new top-level document (the old one is destroyed).
  HWND RecreateServer();
  void DestroyEmbedding();
  void DestroyAll();
  // The embedding window was destroyed from outside (by its parent or a page closing itself).
  void ForgetEmbedding() noexcept;

  [[nodiscard]] HWND embedding() const noexcept { return embedding_; }
  [[nodiscard]] HWND view() const noexcept { return view_; }
  [[nodiscard]] HWND server() const noexcept { return server_; }
  [[nodiscard]] HWND notify() const noexcept { return notify_; }
  [[nodiscard]] RECT position() const noexcept { return position_; }

 private:
  static LRESULT CALLBACK EmbeddingProc(HWND window, UINT message, WPARAM wparam,
                                        LPARAM lparam) noexcept;
  static LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) noexcept;
  static LRESULT CALLBACK ServerProc(HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam) noexcept;
  static LRESULT CALLBACK NotifyProc(HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam) noexcept;
  static bool RegisterClasses() noexcept;
  void FitChildren();

  WebBrowserControl& control_;
  HWND embedding_ = nullptr;
  HWND view_ = nullptr;
  HWND server_ = nullptr;
  HWND notify_ = nullptr;
  RECT position_{};
};

}  // namespace standin

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_CONTROL_WINDOWS_H_
