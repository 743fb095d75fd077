// RenderWidget_IE: the routed, reference-counted base of every view. It owns the view's identity
// on the channel (its routing id and its opener's), its geometry as the browser sees it, the
// "shown" and "closing" states and the Send path of every message the view sends. It handles the
// browser messages that concern any widget (attach, close, resize, focus, input events). It
// never paints: the hosted control draws its own window, so geometry becomes window operations
// and paint acknowledgements are made up.
//
// Reference counting: the route holds one reference (taken at initialisation), every posted
// member task one more; the last release destroys the view. Main thread only, except Send.
#ifndef TESSEL_HOST_WIN_RENDER_WIDGET_IE_H_
#define TESSEL_HOST_WIN_RENDER_WIDGET_IE_H_

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/ref_counted.h"
#include "gfx/rect.h"
#include "gfx/size.h"
#include "host/win/send_gate.h"
#include "ipc/data_blob.h"
#include "ipc/ipc_message.h"
#include "ipc/win/ipc_channel_win.h"

class ChildThread_IE;

class RenderWidget_IE : public IPC::Channel::Listener,
                        public IPC::Message::Sender,
                        public base::RefCountedThreadSafe<RenderWidget_IE> {
 public:
  RenderWidget_IE(const RenderWidget_IE&) = delete;
  RenderWidget_IE& operator=(const RenderWidget_IE&) = delete;

  // --- Virtual operations, in slot order.
  ~RenderWidget_IE() override;
  void ReceiveMessage(const IPC::Message& message) override;
  void ChannelConnected(std::int32_t peer_pid) override;
  void ChannelError() override;
  virtual void FocusedNodeChanged();
  virtual void LoseFocus();
  virtual void ScheduleClose();
  virtual void Show(std::int32_t policy);
  virtual void Reserved8();
  [[nodiscard]] virtual gfx::Rect GetWindowRect();
  virtual void SetWindowRect(const gfx::Rect& rect);
  [[nodiscard]] virtual gfx::Rect GetResizeCornerRect();
  [[nodiscard]] virtual gfx::Rect GetRootWindowRect();
  virtual void Close();
  virtual void OnCloseView();
  virtual void OnSetFocus(bool enable);
  virtual void OnAttachToParent(std::int32_t parent_window);
  virtual void OnResizeView(const gfx::Size& new_size, const gfx::Rect& resize_corner_rect);
  virtual void OnReserved18();
  virtual void OnReserved19(bool value);
  virtual void OnHandleInputEvent(const IPC::Message& message);

  // IPC::Message::Sender: main thread or the view's control thread. Dropped (false) once the
  // view is closing; a message without a route gets the view's.
  bool Send(std::unique_ptr<IPC::Message> message) override;

  [[nodiscard]] std::int32_t routing_id() const noexcept { return routing_id_; }
  [[nodiscard]] std::int32_t opener_id() const noexcept { return opener_id_; }
  [[nodiscard]] bool did_show() const noexcept { return did_show_; }
  [[nodiscard]] bool is_closing() const noexcept { return is_closing_.load(); }
  [[nodiscard]] const gfx::Size& size() const noexcept { return size_; }
  [[nodiscard]] const gfx::Rect& initial_rect() const noexcept { return initial_rect_; }
  [[nodiscard]] std::uint32_t parent_window_handle() const noexcept { return parent_window_; }

 protected:
  // Takes a process reference until destruction.
  explicit RenderWidget_IE(ChildThread_IE* render_thread);

  // The widget's own messages; false when the type is not one of them.
  bool DispatchWidgetMessage(const IPC::Message& message);
  // Records the parent window and tells the browser the view is ready.
  void FinishSetup(std::uint32_t parent_window);
  void SendCloseRequest();
  // The widget's part of closing, once is_closing_ is set: the route goes and the releasing task
  // is posted.
  void FinishClosing();

  std::int32_t routing_id_;
  std::int32_t opener_id_;
  ChildThread_IE* render_thread_;
  base::RefPtr<SendGate> send_gate_;
  gfx::Rect initial_rect_;
  std::uint32_t parent_window_ = 0;
  gfx::Size size_;
  gfx::Rect resize_corner_rect_;
  bool did_show_ = false;
  std::atomic<bool> is_closing_ = false;
  std::int32_t requested_rect_count_ = 0;
  gfx::Rect requested_rect_;
};

#endif  // TESSEL_HOST_WIN_RENDER_WIDGET_IE_H_
