// ChildThread_IE: the engine host's main-thread object. It owns the channel to the browser (a
// blocking channel in client mode, with the reply filter installed), the router that hands routed
// messages to the views, and the hidden window "main" through which other threads hand work to
// the main thread. It handles the control messages (those for MSG_ROUTING_CONTROL) itself and ends
// the main loop when the channel fails.
//
// Control messages: ViewMsg_SetNextPageId, ViewMsg_CreateView, ViewMsg_ZoomHostViews and
// ViewMsg_SetDiscardCache; a handler runs only when every parameter read. Any other type, and any
// message that does not read, changes nothing.
//
// The window "main" (class "Container", WS_POPUP, empty rectangle, no parent) takes:
//   0x9400  lParam: the token of a view's exit notice (LiveViewSet). When the view's control went
//           without the browser asking (its page closed itself), the view's route is removed and
//           the browser told (ViewHostMsg_Close) unless its routing id is MSG_ROUTING_NONE; then
//           the route's reference to the view is dropped. Returns 0.
//   0x9401  lParam: the token of a page's request for a new window (LiveViewSet), sent by the
//           opener's control thread. Opens a view for it; the new control goes back through the
//           request, never through the result (1 when delivered, else 0).
// The window is top-level, so any process can post to it: a token works once, and only when this
// process's own control thread registered it; anything else changes nothing.
#ifndef TESSEL_HOST_WIN_CHILD_THREAD_IE_H_
#define TESSEL_HOST_WIN_CHILD_THREAD_IE_H_

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/ref_counted.h"
#include "embedding/win/x_wnd.h"
#include "host/win/message_router_ie.h"
#include "host/win/send_gate.h"
#include "ipc/ipc_message.h"
#include "ipc/win/blocking_channel.h"
#include "ipc/win/ipc_channel_win.h"
#include "ipc/win/reply_filter.h"

namespace base {
class MessageLoop;
}

class GURL;
struct ViewMsg_CreateView_Params;

class ChildThread_IE : public IPC::Channel::Listener, public IPC::Message::Sender, public XWnd {
 public:
  // Window messages of the hidden window.
  static constexpr UINT kViewControlThreadEndedMessage = WM_USER + 0x9000;  // 0x9400
  static constexpr UINT kCreateWindowForControlMessage = WM_USER + 0x9001;  // 0x9401

  // Main thread, with ChildProcess_IE running (and the window class "Container" registered):
  // opens the channel named by the switch "channel" as a client on the process's IO thread and
  // creates the window "main". A pipe that cannot be opened is reported later, as a channel error.
  ChildThread_IE();
  // The same on a given channel name.
  explicit ChildThread_IE(std::string channel_name);
  ChildThread_IE(const ChildThread_IE&) = delete;
  ChildThread_IE& operator=(const ChildThread_IE&) = delete;
  // Leaves the channel and its pipe to the end of the process (nothing more is posted to the IO
  // thread) and destroys the window.
  ~ChildThread_IE() override;

  // IPC::Channel::Listener (main thread).
  void ReceiveMessage(const IPC::Message& message) override;
  // The browser's hello; nothing to do.
  void ChannelConnected(std::int32_t peer_pid) override;
  // The browser went away or the pipe failed: the main loop ends.
  void ChannelError() override;
  virtual void ReceiveControlMessage(const IPC::Message& message);
  // From now on, releasing the last process reference ends the process only after a channel error.
  virtual void RequireShutdownCheck();
  virtual void QuitCurrentLoop();

  // IPC::Message::Sender: any thread; a synchronous request blocks the calling thread until its
  // reply (see IPC::BlockingChannel). Without a channel the message is dropped and false returned.
  bool Send(std::unique_ptr<IPC::Message> message) override;

  // XWnd: the messages of the window "main".
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;

  // Main thread: the views' entries in the router.
  void RegisterRoute(std::int32_t routing_id, IPC::Channel::Listener* listener);
  void UnregisterRoute(std::int32_t routing_id);

  // The channel for threads other than the main thread; closed before the channel goes.
  [[nodiscard]] base::RefPtr<SendGate> send_gate() const noexcept { return send_gate_; }

  [[nodiscard]] base::MessageLoop* message_loop() const noexcept { return message_loop_; }
  [[nodiscard]] const std::string& channel_name() const noexcept { return channel_name_; }
  [[nodiscard]] const MessageRouter_IE& router() const noexcept { return router_; }
  [[nodiscard]] bool check_before_shutdown() const noexcept { return check_before_shutdown_; }
  [[nodiscard]] bool channel_error_seen() const noexcept { return channel_error_seen_; }

 private:
  void OnSetNextPageId(std::int32_t next_page_id);
  void OnCreateView(const ViewMsg_CreateView_Params& params);
  void OnZoomHostViews(const GURL& url, std::int32_t zoom_level);
  void OnSetDiscardCache(bool discard);
  void OnViewControlThreadEnded(WPARAM close, LPARAM view);
  LRESULT OnCreateWindowForControl(WPARAM flags, LPARAM token);

  std::string channel_name_;
  std::unique_ptr<IPC::BlockingChannel> channel_;
  base::RefPtr<IPC::ReplyFilter> reply_filter_;
  base::RefPtr<SendGate> send_gate_;
  MessageRouter_IE router_;
  bool check_before_shutdown_ = false;
  bool channel_error_seen_ = false;
  base::MessageLoop* message_loop_;
};

#endif  // TESSEL_HOST_WIN_CHILD_THREAD_IE_H_
