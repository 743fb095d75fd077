// pickle_bench: the cost of building and reading messages, beside memcpy of the same bytes.
//
// Two messages: ViewHostMsg_FrameNavigate as a view reports a committed navigation (the record
// filled the way the view fills it), and ViewMsg_InputEvent carrying a 64 KiB blob. For each:
//   build   the message constructed from its values (what a sender does)
//   read    its parameters read back into values (what a handler does; for the navigation this
//           includes parsing the URLs, for the blob copying its bytes out)
//   copy    an owning copy of a received message (what the channel front makes for each message
//           it hands to another thread)
//   memcpy  the message's wire bytes copied once: the floor every row above is compared with
// Each row also reports the message's wire size in bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "ipc/data_blob.h"
#include "ipc/messages/view_host_messages.h"
#include "ipc/messages/view_messages.h"
#include "url/gurl.h"

namespace {

constexpr std::int32_t kRoutingId = 7;
constexpr std::size_t kBlobSize = 64 * 1024;

ViewHostMsg_FrameNavigate_Params CommittedNavigation() {
  ViewHostMsg_FrameNavigate_Params params;
  params.page_id = 12;
  params.url = GURL("http://www.example.com/news/2026/12/15/article.html?id=1234&ref=home#top");
  params.transition = 1;
  params.field6 = true;
  params.mime_type = "text/html";
  params.status_code = 200;
  return params;
}

IPC::DataBlob Blob() {
  IPC::DataBlob blob;
  blob.bytes.resize(kBlobSize);
  for (std::size_t i = 0; i < kBlobSize; ++i) blob.bytes[i] = static_cast<std::uint8_t>(i * 31);
  return blob;
}

template <class M>
void ReportSize(benchmark::State& state, const M& message) {
  state.counters["bytes"] = static_cast<double>(message.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

void BM_FrameNavigate_Build(benchmark::State& state) {
  const ViewHostMsg_FrameNavigate_Params params = CommittedNavigation();
  for (auto _ : state) {
    ViewHostMsg_FrameNavigate message(kRoutingId, params);
    benchmark::DoNotOptimize(message.data());
  }
  ReportSize(state, ViewHostMsg_FrameNavigate(kRoutingId, params));
}

void BM_FrameNavigate_Read(benchmark::State& state) {
  const ViewHostMsg_FrameNavigate message(kRoutingId, CommittedNavigation());
  const IPC::Message received(message.data(), static_cast<int>(message.size()));
  for (auto _ : state) {
    ViewHostMsg_FrameNavigate::Param params;
    if (!ViewHostMsg_FrameNavigate::Read(received, &params)) state.SkipWithError("did not read");
    benchmark::DoNotOptimize(params);
  }
  ReportSize(state, message);
}

void BM_FrameNavigate_Copy(benchmark::State& state) {
  const ViewHostMsg_FrameNavigate message(kRoutingId, CommittedNavigation());
  const IPC::Message received(message.data(), static_cast<int>(message.size()));
  for (auto _ : state) {
    IPC::Message copy(received);
    benchmark::DoNotOptimize(copy.data());
  }
  ReportSize(state, message);
}

void BM_Blob64K_Build(benchmark::State& state) {
  const IPC::DataBlob blob = Blob();
  for (auto _ : state) {
    ViewMsg_InputEvent message(kRoutingId, blob);
    benchmark::DoNotOptimize(message.data());
  }
  ReportSize(state, ViewMsg_InputEvent(kRoutingId, blob));
}

void BM_Blob64K_Read(benchmark::State& state) {
  const ViewMsg_InputEvent message(kRoutingId, Blob());
  const IPC::Message received(message.data(), static_cast<int>(message.size()));
  for (auto _ : state) {
    ViewMsg_InputEvent::Param params;
    if (!ViewMsg_InputEvent::Read(received, &params)) state.SkipWithError("did not read");
    benchmark::DoNotOptimize(std::get<0>(params).bytes.data());
  }
  ReportSize(state, message);
}

void BM_Blob64K_Copy(benchmark::State& state) {
  const ViewMsg_InputEvent message(kRoutingId, Blob());
  const IPC::Message received(message.data(), static_cast<int>(message.size()));
  for (auto _ : state) {
    IPC::Message copy(received);
    benchmark::DoNotOptimize(copy.data());
  }
  ReportSize(state, message);
}

// memcpy of a message's wire bytes into a buffer that is already allocated.
template <class M>
void MemcpyOf(benchmark::State& state, const M& message) {
  std::vector<char> target(message.size());
  for (auto _ : state) {
    std::memcpy(target.data(), message.data(), message.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  ReportSize(state, message);
}

void BM_FrameNavigate_Memcpy(benchmark::State& state) {
  MemcpyOf(state, ViewHostMsg_FrameNavigate(kRoutingId, CommittedNavigation()));
}

void BM_Blob64K_Memcpy(benchmark::State& state) {
  MemcpyOf(state, ViewMsg_InputEvent(kRoutingId, Blob()));
}

BENCHMARK(BM_FrameNavigate_Build);
BENCHMARK(BM_FrameNavigate_Read);
BENCHMARK(BM_FrameNavigate_Copy);
BENCHMARK(BM_FrameNavigate_Memcpy);
BENCHMARK(BM_Blob64K_Build);
BENCHMARK(BM_Blob64K_Read);
BENCHMARK(BM_Blob64K_Copy);
BENCHMARK(BM_Blob64K_Memcpy);

}  // namespace

BENCHMARK_MAIN();
