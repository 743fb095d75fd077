// UiPump: the pump of a UI thread's MessageLoop. It dispatches the thread's window messages and
// wakes for tasks through message 0x401 posted to its own message-only window
// "Tessel_MessagePumpWindow"; delayed tasks use a timer on that window. Because both arrive as
// window messages, tasks keep running while a modal loop of Windows (a menu, a dialog) runs inside
// a window-message handler.
#ifndef TESSEL_BASE_WIN_UI_PUMP_H_
#define TESSEL_BASE_WIN_UI_PUMP_H_

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/win/message_pump.h"

namespace base {

class UiPump : public MessagePump {
 public:
  static constexpr UINT kMsgHaveWork = WM_USER + 1;
  // Code given to CallMsgFilterW for each message, so a message-filter hook can take messages.
  static constexpr int kMessageFilterCode = 0x5001;
  static constexpr wchar_t kWindowClassName[] = L"Tessel_MessagePumpWindow";

  // Told around every dispatched window message.
  class Observer {
   public:
    virtual void WillProcessMessage(const MSG& message) = 0;
    virtual void DidProcessMessage(const MSG& message) = 0;

   protected:
    ~Observer() = default;
  };

  UiPump();
  ~UiPump() override;

  void Run(Delegate* delegate) override;
  void Quit() override;
  void WakeUp() override;
  void WakeUpAt(std::int64_t run_time) override;

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

  [[nodiscard]] HWND window() const noexcept { return window_; }

 private:
  struct RunState {
    Delegate* delegate;
    bool should_quit;
    int run_depth;
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void HandleWorkMessage();
  void HandleTimerMessage();
  void RunLoop();
  void WaitForWork();
  bool ProcessNextWindowsMessage();
  bool ProcessMessage(const MSG& message);
  bool ProcessPumpReplacementMessage();
  // Milliseconds until the next delayed task (0 when due), or -1 when there is none.
  [[nodiscard]] int CurrentDelay() const;
  [[nodiscard]] UINT_PTR TimerId() const noexcept { return reinterpret_cast<UINT_PTR>(this); }

  HWND window_ = nullptr;
  RunState* state_ = nullptr;
  std::atomic<bool> have_work_{false};
  std::int64_t delayed_work_time_ = 0;
  std::vector<Observer*> observers_;
};

}  // namespace base

#endif  // TESSEL_BASE_WIN_UI_PUMP_H_
