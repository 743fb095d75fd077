// SimChannel: the browser's end of the pipe for the simulator: IPC::Channel in server mode on an
// IO thread of its own. What arrives is stamped with its arrival time on the IO thread, copied and
// handed to a delegate on the delegate's loop (the UI thread); sends are posted to the IO thread.
#ifndef TESSEL_TOOLS_BROWSER_SIM_WIN_SIM_CHANNEL_H_
#define TESSEL_TOOLS_BROWSER_SIM_WIN_SIM_CHANNEL_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "base/win/message_loop.h"
#include "base/win/thread.h"
#include "ipc/ipc_message.h"
#include "ipc/win/ipc_channel_win.h"

namespace browser_sim {

class SimChannel final : private IPC::Channel::Listener {
 public:
  // Called on the delegate's loop, in arrival order.
  class Delegate {
   public:
    virtual void OnChannelConnected(std::int32_t peer_pid, double t_ms) = 0;
    virtual void OnChannelMessage(std::unique_ptr<IPC::Message> message, double t_ms) = 0;
    virtual void OnChannelError(double t_ms) = 0;

   protected:
    ~Delegate() = default;
  };

  // clock gives the arrival times (called on the IO thread).
  SimChannel(Delegate* delegate, base::MessageLoop* delegate_loop, std::function<double()> clock);
  SimChannel(const SimChannel&) = delete;
  SimChannel& operator=(const SimChannel&) = delete;
  // Closes the pipe and stops the IO thread; nothing reaches the delegate afterwards.
  ~SimChannel() override;

  // Starts the IO thread, creates the pipe "\\.\pipe\tessel.<channel_id>" (access for this user
  // only) and waits there for the host. False when the pipe could not be created.
  [[nodiscard]] bool Open(std::string_view channel_id);
  // Queues the message behind the browser's hello; false when the pipe is not open.
  bool Send(std::unique_ptr<IPC::Message> message);
  // Closes the browser's end now, as the browser does when it goes away.
  void Close();

 private:
  // IO thread.
  void ReceiveMessage(const IPC::Message& message) override;
  void ChannelConnected(std::int32_t peer_pid) override;
  void ChannelError() override;
  // Runs work on the IO thread and waits for it.
  void RunOnIo(std::function<void()> work);
  // Posts call(delegate) to the delegate's loop; it does nothing if this object is gone by then.
  template <class Call>
  void ToDelegate(Call call) {
    delegate_loop_->Post([alive = alive_, delegate = delegate_, call = std::move(call)]() mutable {
      if (*alive) call(delegate);
    });
  }

  Delegate* const delegate_;
  base::MessageLoop* const delegate_loop_;
  const std::function<double()> clock_;
  // Cleared when this object goes: tasks already posted then do nothing.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  base::Thread io_thread_{"browser_sim_io"};
  std::unique_ptr<IPC::Channel> channel_;  // IO thread only
  bool open_ = false;                      // delegate's thread
};

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_WIN_SIM_CHANNEL_H_
