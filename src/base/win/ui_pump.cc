#include "base/win/ui_pump.h"

#include <algorithm>
#include <mutex>

#include "base/win/clock.h"
#include "base/win/critical_section.h"

namespace base {
namespace {

HINSTANCE ModuleOfThisCode() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ModuleOfThisCode), &module);
  return module;
}

// Every UI thread's pump shares one window class: the first pump registers it, the last one to go
// unregisters it, so that pumps on several threads never pull the class from under each other.
class WindowClassRegistration {
 public:
  static WindowClassRegistration& Get() {
    static WindowClassRegistration registration;
    return registration;
  }

  void Acquire(WNDPROC procedure) {
    std::lock_guard guard(lock_);
    if (users_++ > 0) return;
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = ModuleOfThisCode();
    window_class.lpszClassName = UiPump::kWindowClassName;
    ::RegisterClassExW(&window_class);
  }

  void Release() {
    std::lock_guard guard(lock_);
    if (--users_ > 0) return;
    ::UnregisterClassW(UiPump::kWindowClassName, ModuleOfThisCode());
  }

 private:
  CriticalSection lock_;
  int users_ = 0;
};

}  // namespace

UiPump::UiPump() {
  WindowClassRegistration::Get().Acquire(&UiPump::WindowProc);
  window_ = ::CreateWindowExW(0, kWindowClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              ModuleOfThisCode(), nullptr);
  if (window_) ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

UiPump::~UiPump() {
  if (window_) {
    ::KillTimer(window_, TimerId());
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
  WindowClassRegistration::Get().Release();
}

void UiPump::AddObserver(Observer* observer) { observers_.push_back(observer); }

void UiPump::RemoveObserver(Observer* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void UiPump::Run(Delegate* delegate) {
  RunState state{delegate, false, state_ ? state_->run_depth + 1 : 1};
  RunState* const previous = std::exchange(state_, &state);
  RunLoop();
  state_ = previous;
}

void UiPump::Quit() {
  if (state_) state_->should_quit = true;
}

void UiPump::WakeUp() {
  if (have_work_.exchange(true)) return;  // a 0x401 is already on its way
  // wParam names the pump; the window procedure also checks it against the window's own pump.
  if (!::PostMessageW(window_, kMsgHaveWork, reinterpret_cast<WPARAM>(this), 0)) {
    // A full message queue: let the next WakeUp try again.
    have_work_.store(false);
  }
}

void UiPump::WakeUpAt(std::int64_t run_time) {
  delayed_work_time_ = run_time;
  int delay_ms = CurrentDelay();
  if (delay_ms < static_cast<int>(USER_TIMER_MINIMUM)) delay_ms = USER_TIMER_MINIMUM;
  ::SetTimer(window_, TimerId(), static_cast<UINT>(delay_ms), nullptr);
}

int UiPump::CurrentDelay() const {
  if (delayed_work_time_ == 0) return -1;
  const std::int64_t remaining_us = delayed_work_time_ - WallClockNow();
  if (remaining_us <= 0) return 0;
  const std::int64_t ms = (remaining_us + 999) / 1000;  // rounded up: never wake too early
  return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

LRESULT CALLBACK UiPump::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The pump comes from the window itself, never from wParam: any process may post to a
  // message-only window it finds, and only a wParam naming this window's pump is taken.
  auto* pump = reinterpret_cast<UiPump*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (pump && wparam == reinterpret_cast<WPARAM>(pump)) {
    if (message == kMsgHaveWork) {
      pump->HandleWorkMessage();
    } else if (message == WM_TIMER) {
      pump->HandleTimerMessage();
    }
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// Reached when a loop other than ours (a modal loop of Windows) dispatches our 0x401.
void UiPump::HandleWorkMessage() {
  if (!state_) {
    // Not inside Run (a message box before the loop started): Run will look for work itself.
    have_work_.store(false);
    return;
  }
  ProcessPumpReplacementMessage();
  if (state_->delegate->RunImmediateWork()) WakeUp();
}

void UiPump::HandleTimerMessage() {
  ::KillTimer(window_, TimerId());
  if (!state_) return;
  state_->delegate->RunDueWork(&delayed_work_time_);
  if (delayed_work_time_ != 0) WakeUpAt(delayed_work_time_);
}

void UiPump::RunLoop() {
  for (;;) {
    bool did_work = ProcessNextWindowsMessage();
    if (state_->should_quit) break;
    did_work |= state_->delegate->RunImmediateWork();
    if (state_->should_quit) break;
    did_work |= state_->delegate->RunDueWork(&delayed_work_time_);
    // Nothing delayed is left: a pending timer would only wake us for nothing.
    if (did_work && delayed_work_time_ == 0) ::KillTimer(window_, TimerId());
    if (state_->should_quit) break;
    if (did_work) continue;
    did_work = state_->delegate->RunIdleWork();
    if (state_->should_quit) break;
    if (did_work) continue;
    WaitForWork();
  }
}

void UiPump::WaitForWork() {
  const int delay = CurrentDelay();
  const DWORD result =
      ::MsgWaitForMultipleObjectsEx(0, nullptr, delay < 0 ? INFINITE : static_cast<DWORD>(delay),
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  if (result != WAIT_OBJECT_0) return;
  // Input is reported for mouse messages of a window of another thread that shares our input
  // queue, which PeekMessage cannot take: wait for new input once instead of spinning on it.
  MSG message;
  const DWORD queue_status = ::GetQueueStatus(QS_MOUSE);
  if ((HIWORD(queue_status) & QS_MOUSE) &&
      !::PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) {
    ::WaitMessage();
  }
}

bool UiPump::ProcessNextWindowsMessage() {
  // A sent message is handled inside PeekMessage and returns nothing; it still counts as work.
  const bool sent_messages_pending = (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE);
  MSG message;
  if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return ProcessMessage(message);
  return sent_messages_pending;
}

bool UiPump::ProcessMessage(const MSG& message) {
  if (message.message == WM_QUIT) {
    // Ends this run and leaves the request for the loop around it.
    state_->should_quit = true;
    ::PostQuitMessage(static_cast<int>(message.wParam));
    return false;
  }
  if (message.message == kMsgHaveWork && message.hwnd == window_) {
    if (message.wParam != reinterpret_cast<WPARAM>(this)) return true;  // not ours: dropped
    return ProcessPumpReplacementMessage();
  }
  MSG copy = message;
  if (::CallMsgFilterW(&copy, kMessageFilterCode)) return true;
  for (Observer* observer : observers_) observer->WillProcessMessage(message);
  ::TranslateMessage(&copy);
  ::DispatchMessageW(&copy);
  for (Observer* observer : observers_) observer->DidProcessMessage(message);
  return true;
}

// Our 0x401 stands for "tasks are waiting"; it is replaced by the next real message so that a
// steady stream of posted tasks never starves painting or input.
bool UiPump::ProcessPumpReplacementMessage() {
  MSG message;
  const bool have_message = ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE;
  have_work_.store(false);
  if (!have_message) return false;
  // Wake ourselves before handling the message, which may run a nested loop.
  WakeUp();
  return ProcessMessage(message);
}

}  // namespace base
