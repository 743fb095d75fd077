/*
 * Base widget behaviour shared by every view. The constructor and destructor hold one process
 * reference for the widget's lifetime. Incoming messages go through DispatchWidgetMessage: input
 * events are picked out first, and the rest go through a route table. Every outgoing message
 * passes through Send, which stamps the widget's route and refuses to send once closing has begun.
 * Closing runs once, through OnCloseView then FinishClosing, which drops the route and posts a
 * non-nestable Close task.
 */
#include "host/win/render_widget_ie.h"

#include <cstring>

#include "base/runnable_method.h"
#include "base/win/message_loop.h"
#include "host/win/child_process_ie.h"
#include "host/win/child_thread_ie.h"
#include "ipc/ipc_dispatch.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/messages/view_messages.h"

namespace {

// The input-event block starts with its size and its type, two 32-bit values.
constexpr std::size_t kEventTypeOffset = 4;

}  // namespace

// Both routes start as MSG_ROUTING_NONE until initialisation assigns them. The process reference
// is taken only when a current process exists, and the destructor releases it under the same test.
RenderWidget_IE::RenderWidget_IE(ChildThread_IE* render_thread)
    : routing_id_(IPC::MSG_ROUTING_NONE),
      opener_id_(IPC::MSG_ROUTING_NONE),
      render_thread_(render_thread),
      send_gate_(render_thread->send_gate()) {
  if (ChildProcess_IE* process = ChildProcess_IE::current()) process->AddProcessRef();
}

RenderWidget_IE::~RenderWidget_IE() {
  if (ChildProcess_IE* process = ChildProcess_IE::current()) process->ReleaseProcessRef();
}

// Whether the message was handled is ignored here.
void RenderWidget_IE::ReceiveMessage(const IPC::Message& message) {
  static_cast<void>(DispatchWidgetMessage(message));
}

bool RenderWidget_IE::DispatchWidgetMessage(const IPC::Message& message) {
  static constexpr IPC::Route<RenderWidget_IE> kWidgetRoutes[] = {
      {ViewMsg_AttachToParent::ID,
       IPC::DispatchToMember<ViewMsg_AttachToParent, &RenderWidget_IE::OnAttachToParent>},
      {ViewMsg_CloseView::ID,
       IPC::DispatchToMember<ViewMsg_CloseView, &RenderWidget_IE::OnCloseView>},
      {ViewMsg_ResizeView::ID,
       IPC::DispatchToMember<ViewMsg_ResizeView, &RenderWidget_IE::OnResizeView>},
      {ViewMsg_Ignored_10009::ID,
       IPC::DispatchToMember<ViewMsg_Ignored_10009, &RenderWidget_IE::OnReserved18>},
      {ViewMsg_Ignored_1000a::ID,
       IPC::DispatchToMember<ViewMsg_Ignored_1000a, &RenderWidget_IE::OnReserved19>},
      {ViewMsg_SetFocus::ID, IPC::DispatchToMember<ViewMsg_SetFocus, &RenderWidget_IE::OnSetFocus>},
  };
  // Input events are checked before the table because their handler reads the raw message itself
  // rather than decoded parameters.
  if (message.type() == ViewMsg_InputEvent::ID) {
    OnHandleInputEvent(message);
    return true;
  }
  // Only an unknown type counts as not this widget's. A known type whose parameters fail to read
  // still returns true.
  return IPC::DispatchFromTable<RenderWidget_IE>(kWidgetRoutes, *this, message) !=
         IPC::DispatchResult::kUnknownType;
}

void RenderWidget_IE::ChannelConnected(std::int32_t /*peer_pid*/) {}
void RenderWidget_IE::ChannelError() {}

void RenderWidget_IE::FocusedNodeChanged() {
  Send(std::make_unique<ViewHostMsg_FocusedNodeChanged>(routing_id_));
}

void RenderWidget_IE::LoseFocus() { Send(std::make_unique<ViewHostMsg_Blur>(routing_id_)); }

// Posting means the close request is sent later, from the loop. With no current loop, nothing is
// posted and no request is sent.
void RenderWidget_IE::ScheduleClose() {
  if (base::MessageLoop* loop = base::MessageLoop::current()) {
    loop->Post(base::NewRunnableMethod(this, &RenderWidget_IE::SendCloseRequest));
  }
}

// This is dropped silently if closing has already begun.
void RenderWidget_IE::SendCloseRequest() { Send(std::make_unique<ViewHostMsg_Close>(routing_id_)); }

// ShowWidget is sent at most once. It carries initial_rect_, which is whatever SetWindowRect
// recorded before the view was shown.
void RenderWidget_IE::Show(std::int32_t /*policy*/) {
  if (did_show_) return;
  did_show_ = true;
  auto message = std::make_unique<ViewHostMsg_ShowWidget>(opener_id_, routing_id_, initial_rect_);
  Send(std::move(message));
}

void RenderWidget_IE::Reserved8() {}

gfx::Rect RenderWidget_IE::GetWindowRect() {
  // Once a move has been requested, the last requested rect is returned without asking the
  // browser. A failed Send yields an empty rect.
  if (requested_rect_count_ != 0) return requested_rect_;
  gfx::Rect rect;
  if (!Send(std::make_unique<ViewHostMsg_GetWindowRect>(
          routing_id_, static_cast<std::int32_t>(parent_window_), rect))) {
    return gfx::Rect();
  }
  return rect;
}

void RenderWidget_IE::SetWindowRect(const gfx::Rect& rect) {
  // Before Show, the rect only becomes the ShowWidget rect. After Show, it is sent as a move
  // request and remembered; the count never goes down, so both getters return it from then on.
  if (!did_show_) {
    initial_rect_ = rect;
    return;
  }
  Send(std::make_unique<ViewHostMsg_RequestMove>(routing_id_, rect));
  requested_rect_ = rect;
  ++requested_rect_count_;
}

gfx::Rect RenderWidget_IE::GetResizeCornerRect() { return resize_corner_rect_; }

gfx::Rect RenderWidget_IE::GetRootWindowRect() {
  if (requested_rect_count_ != 0) return requested_rect_;
  gfx::Rect rect;
  if (!Send(std::make_unique<ViewHostMsg_GetRootWindowRect>(
          routing_id_, static_cast<std::int32_t>(parent_window_), rect))) {
    return gfx::Rect();
  }
  return rect;
}

void RenderWidget_IE::Close() {}

void RenderWidget_IE::OnCloseView() {
  // exchange makes closing run only once. Setting the flag first also makes Send drop every later
  // message.
  if (is_closing_.exchange(true)) return;
  FinishClosing();
}

void RenderWidget_IE::FinishClosing() {
  // The route is unregistered only if one was ever assigned. With no current loop, no Close task
  // is posted.
  if (routing_id_ != IPC::MSG_ROUTING_NONE) render_thread_->UnregisterRoute(routing_id_);
  // The task holds a reference: the widget outlives it even when the route's was the last.
  if (base::MessageLoop* loop = base::MessageLoop::current()) {
    loop->PostNonNestable(base::NewRunnableMethod(this, &RenderWidget_IE::Close));
  }
}

void RenderWidget_IE::OnSetFocus(bool /*enable*/) {}

void RenderWidget_IE::OnAttachToParent(std::int32_t parent_window) {
  FinishSetup(static_cast<std::uint32_t>(parent_window));
}

// new_size is ignored, and size_ is not updated here.
void RenderWidget_IE::OnResizeView(const gfx::Size& /*new_size*/,
                                   const gfx::Rect& resize_corner_rect) {
  resize_corner_rect_ = resize_corner_rect;
}

void RenderWidget_IE::OnReserved18() {}
void RenderWidget_IE::OnReserved19(bool /*value*/) {}

void RenderWidget_IE::OnHandleInputEvent(const IPC::Message& message) {
  ViewMsg_InputEvent::Param params;
  // The block needs at least 8 bytes (size at offset 0, type at offset 4). Unreadable or shorter
  // blocks get no acknowledgement. memcpy avoids an unaligned read.
  if (!ViewMsg_InputEvent::Read(message, &params)) return;
  const IPC::DataBlob& block = std::get<0>(params);
  if (block.bytes.size() < kEventTypeOffset + sizeof(std::int32_t)) return;
  std::int32_t type = 0;
  std::memcpy(&type, block.bytes.data() + kEventTypeOffset, sizeof(type));
  // The event reaches the page through the control's own window, never from here.
  Send(std::make_unique<ViewHostMsg_HandleInputEvent_ACK>(routing_id_, type, 0));
}

bool RenderWidget_IE::Send(std::unique_ptr<IPC::Message> message) {
  // A message that already names a route keeps it.
  if (!message || is_closing_.load()) return false;
  if (message->routing_id() == IPC::MSG_ROUTING_NONE) message->set_routing_id(routing_id_);
  return send_gate_->Send(std::move(message));
}

void RenderWidget_IE::FinishSetup(std::uint32_t parent_window) {
  // The parent is stored before RenderViewReady goes out, so that later window-rect requests carry
  // it.
  parent_window_ = parent_window;
  Send(std::make_unique<ViewHostMsg_RenderViewReady>(routing_id_));
}
