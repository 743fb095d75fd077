/*
 * Runs the browser end of a named-pipe IPC channel inside the test process. Connect makes a pipe
 * server under a fresh name, gives a new ChildThread_IE that name, waits for it to connect, starts
 * a reader thread running Serve, and hands the thread's send gate to the interceptions. Serve cuts
 * the incoming bytes into messages and answers them: hellos with the process id, GetCookies by the
 * chosen CookieAnswer, other synchronous requests from the model. It records SetCookie messages
 * and shows every asynchronous message to the model. model_lock_ guards model_ and cookies_, which
 * the reader thread and the test thread share; Disconnect must run before a reconnect or
 * destruction.
 */
#include "tests/interception/simulated_browser.h"

#include <windows.h>

#include <chrono>
#include <ctime>

#include "host/win/child_thread_ie.h"
#include "interception/browser_bridge.h"
#include "ipc/ipc_sync_message.h"
#include "ipc/message_framer.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/win/ipc_channel_win.h"

namespace interception_test {
namespace {

// Window geometry handed to the model's Answer; every lookup, whatever the id, yields a
// default-constructed gfx::Rect.
class NoWindows : public browser_sim::WindowGeometry {
 public:
  gfx::Rect WindowRect(std::uint32_t) const override { return {}; }
  gfx::Rect RootWindowRect(std::uint32_t) const override { return {}; }
};

// Length of the filler in the kHuge reply: 2 * 1024 * 1024 = 2,097,152 'x' characters, so with the
// "huge=" prefix the line is 2,097,157 characters.
constexpr std::size_t kHugeLine = 2 * 1024 * 1024;

}  // namespace

// The reader thread must be joined before end_ and model_, which it uses, are destroyed;
// destroying a still-joinable std::thread would call std::terminate.
SimulatedBrowser::~SimulatedBrowser() { Disconnect(); }

// Whole seconds since the Unix epoch, passed as the timestamp to the model's Answer and Observe.
std::int64_t SimulatedBrowser::Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Closes the pipe before joining, so the reader's loop on end_ loses its channel before it is
// waited on. Each step is guarded, so calling this twice, or before any Connect, does nothing.
void SimulatedBrowser::Disconnect() {
  if (end_) end_->Disconnect();
  if (reader_.joinable()) reader_.join();
}

bool SimulatedBrowser::Connect(base::MessageLoop& /*loop*/) {
  // The process object is made once and kept across connections; each Connect only replaces its
  // main thread.
  if (!process_) process_ = std::make_unique<ChildProcess_IE>();
  // Tears down the previous channel and reader first, because assigning to reader_ while it is
  // still joinable would terminate.
  Disconnect();
  // Resets any misbehaviour chosen by an earlier test, so a fresh channel answers from the jar.
  answer_.store(CookieAnswer::kModel);
  // The name is unique per process and per connection: process 1234 on its third Connect gets
  // "interception.1234.2", because generation_ is post-incremented.
  const std::string channel = "interception." + std::to_string(::GetCurrentProcessId()) + "." +
                              std::to_string(generation_++);
  end_ = test_support::PipeEnd::CreateServer(channel);
  if (!end_) return false;
  // The client thread is created before the wait, since it is the client that WaitForClient waits
  // for.
  process_->set_main_thread(std::make_unique<ChildThread_IE>(channel));
  // On failure end_ stays set; the next Connect or the destructor disconnects it.
  if (!end_->WaitForClient()) return false;
  reader_ = std::thread([this] { Serve(); });
  // The gate is handed over only once the reader is running, so requests sent through it have
  // someone to answer them.
  interception::SetBrowserGate(process_->main_thread()->send_gate());
  return true;
}

// Swaps the list out under the lock and leaves it empty, so the next call returns only cookies
// that arrive later.
std::vector<ReceivedCookie> SimulatedBrowser::TakeCookies() {
  std::lock_guard guard(model_lock_);
  return std::exchange(cookies_, {});
}

// Polls every 5 ms for up to 10 s. The count includes everything received since the last
// TakeCookies, and a count of 0 succeeds at once.
bool SimulatedBrowser::WaitForCookies(std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard guard(model_lock_);
      if (cookies_.size() >= count) return true;
    }
    ::Sleep(5);
  }
  return false;
}

// Runs on reader_. It ends when a read returns 0, when the framer rejects the bytes, or when stop
// is set by a failed write or by kNever.
void SimulatedBrowser::Serve() {
  // Reads arrive in chunks of up to 64 KiB. The framer lives across iterations, so it is given
  // each chunk in turn.
  std::vector<char> buffer(64 * 1024);
  IPC::MessageFramer framer;
  NoWindows windows;
  bool stop = false;
  // A failed write sets stop; the remaining messages in the current chunk are then skipped by the
  // check at the start of the callback.
  const auto write = [&](const IPC::Message& message) {
    if (!end_->Write(static_cast<const char*>(message.data()), message.size())) stop = true;
  };
  while (!stop) {
    const std::size_t read = end_->ReadSome(buffer.data(), buffer.size());
    if (read == 0) return;
    const bool framed = framer.Consume(buffer.data(), read, [&](const IPC::Message& message) {
      if (stop) return;
      // The hello is answered with this process's id and no routing, before any other handling.
      if (message.type() == IPC::Channel::kHelloMessageType) {
        IPC::Message hello(IPC::MSG_ROUTING_NONE, IPC::Channel::kHelloMessageType);
        hello.WriteInt(static_cast<int>(::GetCurrentProcessId()));
        write(hello);
        return;
      }
      // A synchronous request gets at most one reply; when no reply is built, nothing is written.
      if (message.is_sync()) {
        std::unique_ptr<IPC::Message> reply;
        // Only GetCookies consults answer_. Every such query is counted before it is answered,
        // including a kNever query that gets no reply.
        if (message.type() == ViewHostMsg_GetCookies::ID) {
          cookie_queries_.fetch_add(1);
          switch (answer_.load()) {
            // Leaves reply null so the model answers below.
            case CookieAnswer::kModel:
              break;
            case CookieAnswer::kEmpty:
              reply = IPC::SyncMessage::GenerateReply(message);
              ViewHostMsg_GetCookies::WriteReplyParams(reply.get(), std::string());
              break;
            case CookieAnswer::kReplyError:
              reply = IPC::SyncMessage::GenerateReply(message);
              reply->set_reply_error();
              break;
            case CookieAnswer::kHuge:
              reply = IPC::SyncMessage::GenerateReply(message);
              ViewHostMsg_GetCookies::WriteReplyParams(reply.get(),
                                                       "huge=" + std::string(kHugeLine, 'x'));
              break;
            case CookieAnswer::kNever:
              // Closes the pipe instead of replying; the return skips the model fallback.
              end_->Disconnect();
              stop = true;
              return;
          }
        }
        if (!reply) {
          std::lock_guard guard(model_lock_);
          reply = model_.Answer(message, windows, Now());
        }
        // The model can return null, in which case nothing is sent.
        if (reply) write(*reply);
        return;
      }
      // Taking the same lock as TakeCookies keeps the recorded cookies and the model's view of
      // them in step.
      std::lock_guard guard(model_lock_);
      if (message.type() == ViewHostMsg_SetCookie::ID) {
        ViewHostMsg_SetCookie::Param params;
        // Records the cookie only when every parameter decodes. The tuple fields used are the
        // first URL (element 0), the network flag (element 2) and the line (element 3); the
        // message still goes to Observe afterwards.
        if (ViewHostMsg_SetCookie::Read(message, &params)) {
          cookies_.push_back(
              {std::get<0>(params).spec(), std::get<2>(params), std::get<3>(params)});
        }
      }
      model_.Observe(message, Now());
    });
    // Bytes the framer cannot parse end the serving without disconnecting the pipe.
    if (!framed) return;
  }
}

// Allocated on first call and never deleted, so its destructor, and therefore the join, never runs
// at process exit.
SimulatedBrowser& Browser() {
  static SimulatedBrowser* const browser = new SimulatedBrowser();
  return *browser;
}

}  // namespace interception_test
