#include "host/win/child_thread_ie.h"

#include "base/command_line.h"
#include "base/win/message_loop.h"
#include "host/host_switches.h"
#include "host/win/child_process_ie.h"
#include "host/win/live_view_set.h"
#include "host/win/process_globals.h"
#include "host/win/view_entry_points.h"
#include "ipc/ipc_dispatch.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/messages/view_messages.h"

namespace {

std::string ChannelNameFromCommandLine() {
  const base::CommandLine* command_line = base::CommandLine::ForCurrentProcess();
  return command_line ? command_line->GetSwitchValueNarrow(switches::kChannel) : std::string();
}

}  // namespace

ChildThread_IE::ChildThread_IE() : ChildThread_IE(ChannelNameFromCommandLine()) {}

ChildThread_IE::ChildThread_IE(std::string channel_name)
    : channel_name_(std::move(channel_name)), message_loop_(base::MessageLoop::current()) {
  ChildProcess_IE* const process = ChildProcess_IE::current();
  const HANDLE shutdown_event = process ? process->ShutdownEvent() : nullptr;
  channel_ = std::make_unique<IPC::BlockingChannel>(
      channel_name_, IPC::Channel::Mode::kClient, this,
      process ? process->io_message_loop() : nullptr, shutdown_event);
  reply_filter_ = base::MakeRefCounted<IPC::ReplyFilter>(shutdown_event);
  channel_->AddFilter(reply_filter_);
  send_gate_ = base::MakeRefCounted<SendGate>(this);
  static_cast<void>(Create(RECT{0, 0, 0, 0}, L"main", WS_POPUP, nullptr, nullptr));
}

ChildThread_IE::~ChildThread_IE() {
  // Control threads still running send through the gate: it waits for the sends in progress (a
  // blocked synchronous one has been woken by the shutdown event) and refuses the rest.
  send_gate_->Close();
  // Nobody may hand the main thread work through a window whose object is going away.
  if (const HWND window = hwnd()) ::DestroyWindow(window);
  channel_->RemoveFilter(reply_filter_);
  // Destroying the channel must neither post to the IO thread nor close the pipe from this side:
  // the IO thread stops next and the process ends with the pipe.
  channel_->DetachFromIoLoop();
}

void ChildThread_IE::ReceiveMessage(const IPC::Message& message) {
  if (message.routing_id() == IPC::MSG_ROUTING_CONTROL) {
    ReceiveControlMessage(message);
    return;
  }
  // A message for a routing id with no view is dropped there.
  router_.ReceiveMessage(message);
}

void ChildThread_IE::ChannelConnected(std::int32_t /*peer_pid*/) {}

void ChildThread_IE::ChannelError() {
  channel_error_seen_ = true;
  QuitCurrentLoop();
}

void ChildThread_IE::ReceiveControlMessage(const IPC::Message& message) {
  static constexpr IPC::Route<ChildThread_IE> kControlRoutes[] = {
      {ViewMsg_SetNextPageId::ID,
       IPC::DispatchToMember<ViewMsg_SetNextPageId, &ChildThread_IE::OnSetNextPageId>},
      {ViewMsg_CreateView::ID,
       IPC::DispatchToMember<ViewMsg_CreateView, &ChildThread_IE::OnCreateView>},
      {ViewMsg_ZoomHostViews::ID,
       IPC::DispatchToMember<ViewMsg_ZoomHostViews, &ChildThread_IE::OnZoomHostViews>},
      {ViewMsg_SetDiscardCache::ID,
       IPC::DispatchToMember<ViewMsg_SetDiscardCache, &ChildThread_IE::OnSetDiscardCache>},
  };
  // Unknown types and payloads that do not read change nothing.
  static_cast<void>(IPC::DispatchFromTable<ChildThread_IE>(kControlRoutes, *this, message));
}

void ChildThread_IE::RequireShutdownCheck() { check_before_shutdown_ = true; }

void ChildThread_IE::QuitCurrentLoop() {
  if (base::MessageLoop* loop = base::MessageLoop::current()) loop->Quit();
}

bool ChildThread_IE::Send(std::unique_ptr<IPC::Message> message) {
  if (!channel_) return false;
  return channel_->Send(std::move(message));
}

LRESULT ChildThread_IE::WindowProc(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) noexcept {
  switch (message) {
    case kViewControlThreadEndedMessage:
      OnViewControlThreadEnded(wparam, lparam);
      return 0;
    case kCreateWindowForControlMessage:
      return OnCreateWindowForControl(wparam, lparam);
    default:
      return XWnd::WindowProc(window, message, wparam, lparam);
  }
}

void ChildThread_IE::RegisterRoute(std::int32_t routing_id, IPC::Channel::Listener* listener) {
  router_.RegisterRoute(routing_id, listener);
}

void ChildThread_IE::UnregisterRoute(std::int32_t routing_id) {
  router_.UnregisterRoute(routing_id);
}

void ChildThread_IE::OnSetNextPageId(std::int32_t next_page_id) {
  process_globals::SetNextPageId(next_page_id);
}

void ChildThread_IE::OnCreateView(const ViewMsg_CreateView_Params& params) {
  CreateViewFromBrowser(*this, params);
}

void ChildThread_IE::OnZoomHostViews(const GURL& url, std::int32_t zoom_level) {
  ZoomHostViews(url, zoom_level);
}

void ChildThread_IE::OnSetDiscardCache(bool discard) { process_globals::SetDiscardCache(discard); }

void ChildThread_IE::OnViewControlThreadEnded(WPARAM /*close*/, LPARAM token) {
  // Only a notice a view's control thread registered, once; the close flag is the one it
  // registered, not the posted one.
  std::optional<LiveViewSet::ExitNotice> notice =
      LiveViewSet::TakeExitNotice(static_cast<std::uint32_t>(token));
  if (!notice) return;
  LiveView* const view = notice->view.get();
  view->OnControlThreadEnded(notice->close);
  if (notice->close) {
    const std::int32_t routing_id = view->GetRoutingId();
    if (routing_id != IPC::MSG_ROUTING_NONE) {
      UnregisterRoute(routing_id);
      Send(std::make_unique<ViewHostMsg_Close>(routing_id));
    }
  }
  // The reference the view's route held; the notice's own goes when it does.
  view->DropReference();
}

LRESULT ChildThread_IE::OnCreateWindowForControl(WPARAM /*flags*/, LPARAM token) {
  return CreateWindowForControl(static_cast<std::uint32_t>(token));
}
