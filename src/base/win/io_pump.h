// IoPump: the pump of an IO thread's MessageLoop. It sleeps on an I/O completion port and hands
// each overlapped-I/O completion to the handler that the handle was attached with; posted tasks
// wake it with a packet of its own.
#ifndef TESSEL_BASE_WIN_IO_PUMP_H_
#define TESSEL_BASE_WIN_IO_PUMP_H_

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/win/message_pump.h"
#include "base/win/scoped_handle.h"

namespace base {

class IoHandler;

// One overlapped operation: the OVERLAPPED handed to the system (first, so that the pointer the
// port returns is the context) and the handler to tell. An owner that cannot wait for its
// operation to end may clear handler and leave a context it allocated with new to the pump, which
// deletes it when the completion arrives.
struct IoContext {
  OVERLAPPED overlapped;
  IoHandler* handler;
};

class IoHandler {
 public:
  // error is 0 for a successful operation; a failed one reports 0 bytes.
  virtual void CompletionArrived(IoContext* context, DWORD bytes_transferred, DWORD error) = 0;

 protected:
  ~IoHandler() = default;
};

class IoPump : public MessagePump {
 public:
  // Told around every completion handed to a handler.
  class Observer {
   public:
    virtual void WillProcessIoEvent() = 0;
    virtual void DidProcessIoEvent() = 0;

   protected:
    ~Observer() = default;
  };

  IoPump();
  ~IoPump() override;

  void Run(Delegate* delegate) override;
  void Quit() override;
  void WakeUp() override;
  void WakeUpAt(std::int64_t run_time) override;

  // Completions of handle go to handler from now on.
  [[nodiscard]] bool AttachHandle(HANDLE handle, IoHandler* handler);

  // Waits up to timeout_ms for one completion and handles it; false when none came. With a filter,
  // only that handler's completions are handled: others are put aside for later waits.
  bool WaitForCompletion(DWORD timeout_ms, IoHandler* filter);

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

 private:
  struct IoItem {
    IoHandler* handler;
    IoContext* context;
    DWORD bytes_transferred;
    DWORD error;
  };
  struct RunState {
    Delegate* delegate;
    bool should_quit;
  };

  // Tasks run in a row before the run loop looks into the port without waiting.
  static constexpr int kTasksPerPoll = 8;

  void RunLoop();
  bool GetIoItem(DWORD timeout_ms, IoItem* item);
  bool TakePutAsideItem(IoHandler* filter, IoItem* item);
  [[nodiscard]] bool IsWakeUpPacket(const IoItem& item) const noexcept;
  [[nodiscard]] DWORD CurrentDelay() const;

  win::ScopedHandle port_;
  RunState* state_ = nullptr;
  std::atomic<bool> have_work_{false};
  std::int64_t delayed_work_time_ = 0;
  std::deque<IoItem> put_aside_;
  std::vector<Observer*> observers_;
};

}  // namespace base

#endif  // TESSEL_BASE_WIN_IO_PUMP_H_
