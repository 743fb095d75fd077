#include "host/child_thread_ie.h"

#include "base/command_line.h"
#include "base/message_loop.h"
#include "host/child_process_ie.h"
#include "host/host_switches.h"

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
  channel_ = std::make_unique<IPC::AsyncChannel>(channel_name_, IPC::Channel::Mode::kClient, this,
                                                 process ? process->io_message_loop() : nullptr);
}

ChildThread_IE::~ChildThread_IE() {
  // Destroying the channel must neither post to the IO thread nor close the pipe from this side:
  // the IO thread stops next and the process ends with the pipe.
  channel_->DetachFromIoLoop();
  channel_.reset();
}

void ChildThread_IE::ReceiveMessage(const IPC::Message& message) {
  if (message.routing_id() == IPC::MSG_ROUTING_CONTROL) {
    ReceiveControlMessage(message);
    return;
  }
  // Routed messages go to the view registered under their routing id once the message router
  // exists; until then no view can exist, and a message for an unknown route is dropped.
}

void ChildThread_IE::ChannelConnected(std::int32_t /*peer_pid*/) {}

void ChildThread_IE::ChannelError() {
  channel_error_seen_ = true;
  QuitCurrentLoop();
}

void ChildThread_IE::ReceiveControlMessage(const IPC::Message& /*message*/) {
  // The control messages (ViewMsg_SetNextPageId, ViewMsg_CreateView, ViewMsg_ZoomHostViews,
  // ViewMsg_SetDiscardCache) are handled here once their parameter encodings and the views exist;
  // every other control message is ignored, as all of them are for now.
}

void ChildThread_IE::RequireShutdownCheck() { check_before_shutdown_ = true; }

void ChildThread_IE::QuitCurrentLoop() {
  if (base::MessageLoop* loop = base::MessageLoop::current()) loop->Quit();
}

bool ChildThread_IE::Send(std::unique_ptr<IPC::Message> message) {
  if (!channel_) return false;
  return channel_->Send(std::move(message));
}
