// WindowRecordRegistry: the records this process has put into hosting-window messages and not yet
// taken back. Any process on the desktop can post to a hosting window, so a window message's
// wParam or lParam is only a key: the receiving window looks it up here, for itself and for the
// record type it expects, and uses only what it finds.
//
// Posted records (the receiver owns them once taken; each is taken at most once):
//   const LPARAM key = WindowRecordRegistry::Hand(window, std::move(record));
//   if (!::PostMessageW(window, kMessage, 0, key)) WindowRecordRegistry::Take<R>(window, key);
//   ... in the window:  if (auto record = WindowRecordRegistry::Take<R>(window, lparam)) ...
// Records lent for a SendMessage (the sender keeps them; alive while it waits):
//   WindowRecordRegistry::Loan loan(window, &reply);
//   ::SendMessageTimeoutW(window, kMessage, loan.key(), 0, ...);
//   ... in the window:  if (R* reply = WindowRecordRegistry::FindLent<R>(window, wparam)) ...
// Records still listed when their window goes are freed with it (DropWindow).
#ifndef TESSEL_HOSTING_WINDOW_WINDOW_RECORD_REGISTRY_H_
#define TESSEL_HOSTING_WINDOW_WINDOW_RECORD_REGISTRY_H_

#include <windows.h>

#include <cstdint>
#include <memory>

#include "hosting_window/window_record.h"

class WindowRecordRegistry {
 public:
  WindowRecordRegistry() = delete;

  // Lists the record for window and returns its key (never 0).
  [[nodiscard]] static std::uintptr_t Hand(HWND window, std::unique_ptr<WindowRecord> record);

  // The record handed to window under key, if it is an R; it leaves the registry.
  template <class R>
  [[nodiscard]] static std::unique_ptr<R> Take(HWND window, std::uintptr_t key) {
    return std::unique_ptr<R>(static_cast<R*>(TakeIf(window, key, &IsA<R>)));
  }

  // A record lent to window for the length of one send.
  class Loan {
   public:
    Loan(HWND window, WindowRecord* record);
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
    ~Loan();
    [[nodiscard]] std::uintptr_t key() const noexcept { return key_; }

   private:
    std::uintptr_t key_;
  };

  // The record lent to window under key, if it is an R and its loan has not ended.
  template <class R>
  [[nodiscard]] static R* FindLent(HWND window, std::uintptr_t key) noexcept {
    return static_cast<R*>(FindLentIf(window, key, &IsA<R>));
  }

  // Frees the records still handed to window and forgets its loans (the window is going).
  static void DropWindow(HWND window) noexcept;

  // For tests: records listed for window.
  [[nodiscard]] static int CountFor(HWND window) noexcept;

 private:
  using TypeCheck = bool (*)(const WindowRecord&);
  template <class R>
  static bool IsA(const WindowRecord& record) {
    return dynamic_cast<const R*>(&record) != nullptr;
  }
  static WindowRecord* TakeIf(HWND window, std::uintptr_t key, TypeCheck check) noexcept;
  static WindowRecord* FindLentIf(HWND window, std::uintptr_t key, TypeCheck check) noexcept;
};

#endif  // TESSEL_HOSTING_WINDOW_WINDOW_RECORD_REGISTRY_H_
