// ipc_timing: how fast the host's channel moves messages under Wine, next to the raw pipe in the
// same run.
//
//   throughput  asynchronous ViewHostMsg_UpdateState messages of 64 B, 1 KiB and 64 KiB payload,
//               sent through the host's own objects (ChildThread_IE::Send: the channel front, the
//               IO thread and its IPC::Channel) to a peer that reads the pipe as fast as it can;
//               beside a raw overlapped write loop of the same bytes (one write at a time, each
//               waited for) on another pipe to the same kind of reader.
//   round trip  ViewHostMsg_GetCookies sent synchronously by a host thread through
//               IPC::BlockingChannel until the peer's reply has been read into the caller's
//               variable; beside a raw ping-pong of the same request and reply bytes.
//   cookie query  the same request made as the control's threads make it: a call of WinINet's
//               cookie getter that the program's interception answers through the main thread's
//               send gate under the sync-send lock; beside the raw ping-pong again.
// Raw and channel runs alternate, round after round; the medians are reported. The messages are
// built before the clock starts, so the figures compare transports.
//
// Usage: ipc_timing [--rounds N] [--scale F] [--payload 64|1024|65536] [--tsv]
//   --scale multiplies the number of messages of each round; --payload measures the throughput of
//   one size only; --tsv prints one tab-separated line per figure (for scripts/bench.sh).
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/win/message_loop.h"
#include "host/win/child_process_ie.h"
#include "host/win/child_thread_ie.h"
#include "interception/browser_bridge.h"
#include "interception/interception_installer.h"
#include "ipc/ipc_message.h"
#include "ipc/ipc_sync_message.h"
#include "ipc/message_framer.h"
#include "ipc/messages/view_host_messages.h"
#include "tests/support/pipe_end.h"

namespace {

using test_support::PipeEnd;

constexpr std::int32_t kRoutingId = 1;
constexpr std::size_t kPeerReadSize = 64 * 1024;
constexpr char kCookieUrl[] = "http://www.example.com/news/2026/12/15/article.html";
constexpr char kCookies[] = "session=0123456789abcdef0123456789abcdef; theme=dark; lang=en-GB";

double Now() {
  LARGE_INTEGER counter;
  LARGE_INTEGER frequency;
  ::QueryPerformanceCounter(&counter);
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "ipc_timing: %s (error %lu)\n", what,
               static_cast<unsigned long>(::GetLastError()));
  std::exit(1);
}

// An asynchronous message of exactly payload_size payload bytes (page id, then the state text).
std::unique_ptr<IPC::Message> StateMessage(std::size_t payload_size) {
  return std::make_unique<ViewHostMsg_UpdateState>(kRoutingId, 1,
                                                   std::string(payload_size - 8, 's'));
}

// Reads `total` bytes from the peer's end on a thread of its own, as fast as it can, and notes
// when the last one arrived.
class Sink {
 public:
  Sink(PipeEnd* end, std::size_t total)
      : thread_([this, end, total] {
          std::vector<char> buffer(kPeerReadSize);
          std::size_t received = 0;
          while (received < total) {
            const std::size_t read =
                end->ReadSome(buffer.data(), std::min(buffer.size(), total - received));
            if (read == 0) return;
            received += read;
          }
          done_at_ = Now();
        }) {}
  // The time the last byte arrived.
  double Finish() {
    thread_.join();
    if (!done_at_) Fail("the peer did not receive every byte");
    return *done_at_;
  }

 private:
  std::optional<double> done_at_;
  std::thread thread_;
};

// Reads whole messages from a pipe end: as many bytes as one read gives, cut by the host's own
// framing.
class MessageReader {
 public:
  explicit MessageReader(PipeEnd* end) : end_(end), buffer_(kPeerReadSize) {}
  // Calls on_message for each message until `count` have arrived. False when the pipe failed.
  template <class F>
  bool Read(std::size_t count, F&& on_message) {
    std::size_t seen = 0;
    while (seen < count) {
      const std::size_t read = end_->ReadSome(buffer_.data(), buffer_.size());
      if (read == 0) return false;
      const bool ok = framer_.Consume(buffer_.data(), read, [&](const IPC::Message& message) {
        ++seen;
        on_message(message);
      });
      if (!ok) return false;
    }
    return true;
  }

 private:
  PipeEnd* end_;
  std::vector<char> buffer_;
  IPC::MessageFramer framer_;
};

// The browser's side of a cookie request: answers `count` ViewHostMsg_GetCookies requests with
// kCookies, on a thread of its own.
class CookieResponder {
 public:
  CookieResponder(PipeEnd* end, std::size_t count)
      : thread_([this, end, count] {
          MessageReader reader(end);
          ok_ = reader.Read(count, [&](const IPC::Message& request) {
            if (request.type() != ViewHostMsg_GetCookies::ID || !request.is_sync()) return;
            std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(request);
            ViewHostMsg_GetCookies::WriteReplyParams(reply.get(), std::string(kCookies));
            if (!end->Write(reply->data(), reply->size())) ok_ = false;
          });
        }) {}
  bool Finish() {
    thread_.join();
    return ok_;
  }

 private:
  bool ok_ = false;
  std::thread thread_;
};

struct Pipes {
  // The host's channel, through ChildThread_IE, and the peer's end of its pipe.
  std::unique_ptr<PipeEnd> host_peer;
  // A raw pipe: both ends driven directly.
  std::unique_ptr<PipeEnd> raw_peer;
  std::unique_ptr<PipeEnd> raw_client;
};

double RawThroughput(Pipes& pipes, std::size_t payload_size, int count) {
  const std::unique_ptr<IPC::Message> message = StateMessage(payload_size);
  Sink sink(pipes.raw_peer.get(), message->size() * static_cast<std::size_t>(count));
  const double start = Now();
  for (int i = 0; i < count; ++i) {
    if (!pipes.raw_client->Write(message->data(), message->size())) Fail("raw write failed");
  }
  return sink.Finish() - start;
}

double ChannelThroughput(Pipes& pipes, ChildThread_IE& host, std::size_t payload_size, int count) {
  std::vector<std::unique_ptr<IPC::Message>> messages;
  for (int i = 0; i < count; ++i) messages.push_back(StateMessage(payload_size));
  Sink sink(pipes.host_peer.get(), messages.front()->size() * static_cast<std::size_t>(count));
  const double start = Now();
  for (std::unique_ptr<IPC::Message>& message : messages) {
    if (!host.Send(std::move(message))) Fail("the channel refused a message");
  }
  return sink.Finish() - start;
}

double RawPingPong(Pipes& pipes, int count) {
  std::string ignored;
  const GURL url(kCookieUrl);
  const ViewHostMsg_GetCookies request(url, url, false, ignored);
  CookieResponder responder(pipes.raw_peer.get(), static_cast<std::size_t>(count));
  MessageReader reader(pipes.raw_client.get());
  const double start = Now();
  for (int i = 0; i < count; ++i) {
    if (!pipes.raw_client->Write(request.data(), request.size())) Fail("raw write failed");
    if (!reader.Read(1, [](const IPC::Message&) {})) Fail("raw read failed");
  }
  const double seconds = Now() - start;
  if (!responder.Finish()) Fail("the peer failed to answer");
  return seconds;
}

// The same exchange through the host's objects: a thread of the host (not the main thread, as
// for the cookie requests of the control's own threads) sends ViewHostMsg_GetCookies through
// ChildThread_IE::Send, which blocks it in IPC::BlockingChannel until the IO thread has read the
// reply into its variable.
double ChannelRoundTrip(Pipes& pipes, ChildThread_IE& host, int count) {
  CookieResponder responder(pipes.host_peer.get(), static_cast<std::size_t>(count));
  const GURL url(kCookieUrl);
  std::vector<std::string> cookies(static_cast<std::size_t>(count));
  std::vector<std::unique_ptr<IPC::Message>> requests;
  for (std::string& value : cookies) {
    requests.push_back(std::make_unique<ViewHostMsg_GetCookies>(url, url, false, value));
  }
  double seconds = 0;
  bool ok = true;
  std::thread sender([&] {
    const double start = Now();
    for (std::unique_ptr<IPC::Message>& request : requests) {
      if (!host.Send(std::move(request))) ok = false;
    }
    seconds = Now() - start;
  });
  sender.join();
  if (!responder.Finish()) Fail("the peer failed to answer");
  if (!ok) Fail("a synchronous send failed");
  for (const std::string& value : cookies) {
    if (value != kCookies) Fail("a reply did not reach its sender's variable");
  }
  return seconds;
}

// One cookie query as the control's threads make it: a call of WinINet's cookie getter, which
// the program's interception answers by ViewHostMsg_GetCookies through the main thread's send
// gate under the sync-send lock.
double InterceptedCookieQuery(Pipes& pipes, int count) {
  CookieResponder responder(pipes.host_peer.get(), static_cast<std::size_t>(count));
  double seconds = 0;
  bool ok = true;
  std::thread control_thread([&] {
    char cookies[256];
    const double start = Now();
    for (int i = 0; i < count; ++i) {
      DWORD size = sizeof(cookies);
      if (!::InternetGetCookieExA(kCookieUrl, nullptr, cookies, &size, 0, nullptr) ||
          std::string(cookies) != kCookies) {
        ok = false;
      }
    }
    seconds = Now() - start;
  });
  control_thread.join();
  if (!responder.Finish()) Fail("the peer failed to answer");
  if (!ok) Fail("an intercepted cookie query did not get the browser's answer");
  return seconds;
}

struct Figures {
  std::vector<double> raw;
  std::vector<double> channel;
};

void PrintThroughput(bool tsv, std::size_t payload_size, std::size_t wire_size, int count,
                     const Figures& figures) {
  // Each round's ratio compares two runs made one right after the other, which shields it from
  // the load of the machine changing between rounds.
  std::vector<double> ratios;
  for (std::size_t i = 0; i < figures.raw.size(); ++i) {
    ratios.push_back(figures.raw[i] / figures.channel[i]);
  }
  const double ratio = Median(ratios);
  const double raw = Median(figures.raw);
  const double channel = Median(figures.channel);
  const double bytes = static_cast<double>(wire_size) * count;
  const double raw_mbps = bytes / raw / 1e6;
  const double channel_mbps = bytes / channel / 1e6;
  if (tsv) {
    std::printf("throughput\t%zu\t%.2f\t%.2f\t%.0f\t%.0f\t%.3f\n", payload_size, raw_mbps,
                channel_mbps, count / raw, count / channel, ratio);
  } else {
    std::printf("%-34s %9.2f MB/s %9.0f msg/s | channel %9.2f MB/s %9.0f msg/s | ratio %.3f\n",
                ("throughput " + std::to_string(payload_size) + " B payload, raw").c_str(),
                raw_mbps, count / raw, channel_mbps, count / channel, ratio);
  }
}

void PrintRoundTrip(bool tsv, const char* kind, const char* label, const Figures& figures) {
  std::vector<double> multiples;
  for (std::size_t i = 0; i < figures.raw.size(); ++i) {
    multiples.push_back(figures.channel[i] / figures.raw[i]);
  }
  const double multiple = Median(multiples);
  const double raw_us = Median(figures.raw) * 1e6;
  const double channel_us = Median(figures.channel) * 1e6;
  if (tsv) {
    std::printf("%s\t%.2f\t%.2f\t%.3f\n", kind, raw_us, channel_us, multiple);
  } else {
    std::printf("%-34s %9.2f us | host %9.2f us | multiple %.3f\n", label, raw_us, channel_us,
                multiple);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  double scale = 1.0;
  bool tsv = false;
  std::size_t only_payload = 0;  // 0: every size
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tsv") {
      tsv = true;
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--scale" && i + 1 < argc) {
      scale = std::max(0.01, std::atof(argv[++i]));
    } else if (arg == "--payload" && i + 1 < argc) {
      only_payload = static_cast<std::size_t>(std::atoi(argv[++i]));
    } else {
      std::fprintf(
          stderr, "usage: ipc_timing [--rounds N] [--scale F] [--payload 64|1024|65536] [--tsv]\n");
      return 2;
    }
  }

  base::MessageLoop main_loop(base::MessageLoop::Kind::kUi);
  ChildProcess_IE process;
  const std::string prefix = "timing." + std::to_string(::GetCurrentProcessId());

  Pipes pipes;
  pipes.host_peer = PipeEnd::CreateServer(prefix + ".host");
  if (!pipes.host_peer) Fail("cannot create the host's pipe");
  process.set_main_thread(std::make_unique<ChildThread_IE>(prefix + ".host"));
  ChildThread_IE& host = *process.main_thread();
  if (!pipes.host_peer->WaitForClient()) Fail("the host did not connect");
  // The host's hello comes first; then the peer's.
  char hello[IPC::Message::kHeaderSize + 4];
  if (!pipes.host_peer->ReadExactly(hello, sizeof(hello))) Fail("no hello from the host");
  IPC::Message peer_hello(IPC::MSG_ROUTING_NONE, IPC::Channel::kHelloMessageType);
  peer_hello.WriteInt(static_cast<int>(::GetCurrentProcessId()));
  if (!pipes.host_peer->Write(peer_hello.data(), peer_hello.size())) Fail("cannot greet the host");

  pipes.raw_peer = PipeEnd::CreateServer(prefix + ".raw");
  if (!pipes.raw_peer) Fail("cannot create the raw pipe");
  pipes.raw_client = PipeEnd::OpenClient(prefix + ".raw");
  if (!pipes.raw_client || !pipes.raw_peer->WaitForClient()) Fail("cannot open the raw pipe");

  if (!tsv) {
    std::printf("ipc_timing: %d rounds, medians; ratio = channel throughput / raw throughput\n",
                rounds);
  }
  struct Size {
    std::size_t payload;
    int count;
  };
  const Size sizes[] = {{64, 4000}, {1024, 4000}, {64 * 1024, 200}};
  for (const Size& size : sizes) {
    if (only_payload != 0 && size.payload != only_payload) continue;
    const int count = std::max(10, static_cast<int>(size.count * scale));
    Figures figures;
    // One unmeasured round of each first: pipes, buffers and caches settle.
    RawThroughput(pipes, size.payload, count / 10 + 1);
    ChannelThroughput(pipes, host, size.payload, count / 10 + 1);
    for (int round = 0; round < rounds; ++round) {
      figures.raw.push_back(RawThroughput(pipes, size.payload, count));
      figures.channel.push_back(ChannelThroughput(pipes, host, size.payload, count));
    }
    PrintThroughput(tsv, size.payload, StateMessage(size.payload)->size(), count, figures);
  }

  if (only_payload != 0) return 0;
  const int exchanges = std::max(10, static_cast<int>(2000 * scale));
  Figures round_trips;
  RawPingPong(pipes, exchanges / 10 + 1);
  ChannelRoundTrip(pipes, host, exchanges / 10 + 1);
  for (int round = 0; round < rounds; ++round) {
    round_trips.raw.push_back(RawPingPong(pipes, exchanges) / exchanges);
    round_trips.channel.push_back(ChannelRoundTrip(pipes, host, exchanges) / exchanges);
  }
  PrintRoundTrip(tsv, "roundtrip", "GetCookies round trip, raw", round_trips);

  // The same query made the way the control makes it, through the program's interceptions.
  static_cast<void>(interception::InstallInterceptions());
  interception::SetBrowserGate(host.send_gate());
  Figures queries;
  RawPingPong(pipes, exchanges / 10 + 1);
  InterceptedCookieQuery(pipes, exchanges / 10 + 1);
  for (int round = 0; round < rounds; ++round) {
    queries.raw.push_back(RawPingPong(pipes, exchanges) / exchanges);
    queries.channel.push_back(InterceptedCookieQuery(pipes, exchanges) / exchanges);
  }
  PrintRoundTrip(tsv, "cookiequery", "intercepted cookie query, raw", queries);
  return 0;
}
