// One slot of the window-thunk pool, owned: a window procedure made for one object. Moving hands
// the slot over; destruction returns it to the pool, after which its code calls nothing of the
// object (a stray call through it returns 0).
#ifndef TESSEL_EMBEDDING_WIN_WINDOW_THUNK_H_
#define TESSEL_EMBEDDING_WIN_WINDOW_THUNK_H_

#include <windows.h>

#include <cstdint>
#include <utility>

class WindowThunkPool;

class WindowThunk {
 public:
  WindowThunk() noexcept = default;
  WindowThunk(WindowThunkPool* pool, std::uintptr_t code) noexcept : pool_(pool), code_(code) {}
  WindowThunk(WindowThunk&& other) noexcept
      : pool_(std::exchange(other.pool_, nullptr)), code_(std::exchange(other.code_, 0)) {}
  WindowThunk& operator=(WindowThunk&& other) noexcept {
    if (this != &other) {
      Reset();
      pool_ = std::exchange(other.pool_, nullptr);
      code_ = std::exchange(other.code_, 0);
    }
    return *this;
  }
  ~WindowThunk() { Reset(); }

  // The slot's code as a window procedure; null when empty.
  [[nodiscard]] WNDPROC procedure() const noexcept { return reinterpret_cast<WNDPROC>(code_); }
  [[nodiscard]] std::uintptr_t address() const noexcept { return code_; }
  explicit operator bool() const noexcept { return code_ != 0; }

  // Gives the slot back to its pool.
  void Reset() noexcept;

 private:
  WindowThunkPool* pool_ = nullptr;
  std::uintptr_t code_ = 0;
};

#endif  // TESSEL_EMBEDDING_WIN_WINDOW_THUNK_H_
