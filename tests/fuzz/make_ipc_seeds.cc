// Writes the seed corpora of the IPC fuzz targets:
//   make_ipc_seeds <param dir> <dispatch dir> <framing dir>
// Param seeds: every parameter type with a default and, for some, a richer value. Dispatch seeds:
// every catalogue message built from default values, and a reply to every synchronous one.
// Framing seeds: streams of messages cut in the ways that matter (see ipc_framing_fuzzer.cc for
// the input layout).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ipc/ipc_message_utils.h"
#include "ipc/ipc_sync_message.h"
#include "ipc/messages/message_catalogue.h"
#include "tests/fuzz/ipc_fuzz_support.h"

namespace {

// Returns false when the file cannot be opened or the write fails, so that main can report it; it
// never throws.
bool WriteFile(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Only the payload is kept, because the param and dispatch targets rebuild the header themselves
// from their own selector and flag bytes.
std::vector<char> Payload(const IPC::Message& message) {
  return std::vector<char>(message.payload(), message.payload() + message.payload_size());
}

// The seed is laid out as the param target reads it: the type index as one byte (the target takes
// it modulo kParamTypeCount), then the payload WriteParam produced for the value.
template <class T>
std::vector<char> ParamSeed(std::size_t index, const T& value) {
  IPC::Message message(1, 1);
  IPC::WriteParam(&message, value);
  std::vector<char> seed = {static_cast<char>(index)};
  const std::vector<char> payload = Payload(message);
  seed.insert(seed.end(), payload.begin(), payload.end());
  return seed;
}

// Asynchronous messages have no reply values, so an empty tuple lets BuildDefault and
// WriteDispatchSeeds share one signature for both kinds.
template <class M>
struct ReplyValues {
  using type = std::tuple<>;
};
template <class M>
requires(M::kIsSync) struct ReplyValues<M> {
  using type = typename M::ReplyParam;
};

// M built from default values; a synchronous one binds its reply values to outs.
template <class M>
std::unique_ptr<IPC::Message> BuildDefault(typename ReplyValues<M>::type& outs) {
  // The message's own type is chosen by constructing M, so the returned pointer carries M's ID,
  // flags and routing.
  std::unique_ptr<IPC::Message> message;
  if constexpr (M::kIsSync) {
    typename M::SendParam ins{};
    std::apply(
        [&](auto&... in) {
          std::apply(
              [&](auto&... out) {
                // View-routed messages take a routing id first; 7 is used for every such message,
                // while other messages take their parameters alone.
                if constexpr (M::kRouting == IPC::Routing::kView) {
                  message = std::make_unique<M>(7, in..., out...);
                } else {
                  message = std::make_unique<M>(in..., out...);
                }
              },
              outs);
        },
        ins);
  } else {
    (void)outs;
    // Every parameter is value-initialised, so the seed covers the default value of each type the
    // message carries.
    typename M::Param params{};
    std::apply(
        [&](auto&... p) {
          if constexpr (M::kRouting == IPC::Routing::kView) {
            message = std::make_unique<M>(7, p...);
          } else {
            message = std::make_unique<M>(p...);
          }
        },
        params);
  }
  return message;
}

// Matches the dispatch target's layout for a selector inside the catalogue: selector byte, then
// the low byte of the flags, then the payload, with no type field.
std::vector<char> DispatchSeed(std::size_t selector, const IPC::Message& message) {
  std::vector<char> seed = {static_cast<char>(selector), static_cast<char>(message.flags())};
  const std::vector<char> payload = Payload(message);
  seed.insert(seed.end(), payload.begin(), payload.end());
  return seed;
}

template <class... Ms>
bool WriteDispatchSeeds(IPC::MessageList<Ms...>, const std::string& dir) {
  // The selector of a message is its position in this catalogue, found by the linear search below.
  const auto catalogue = IPC::MessageCatalogue();
  bool ok = true;
  const auto one = [&]<class M>(std::type_identity<M>) {
    std::size_t selector = 0;
    while (catalogue[selector].type != M::ID) ++selector;
    // Kept alive across both writes, because a synchronous message's reply is written from the
    // same out values its request was bound to.
    typename ReplyValues<M>::type outs{};
    const std::unique_ptr<IPC::Message> message = BuildDefault<M>(outs);
    const std::string name(M::kName);
    ok &= WriteFile(dir + "/" + name, DispatchSeed(selector, *message));
    if constexpr (M::kIsSync) {
      // The reply is written under the request's selector, so the target decodes it with that
      // message's reply types.
      std::unique_ptr<IPC::Message> reply = IPC::SyncMessage::GenerateReply(*message);
      std::apply([&](const auto&... out) { M::WriteReplyParams(reply.get(), out...); }, outs);
      ok &= WriteFile(dir + "/" + name + "_reply", DispatchSeed(selector, *reply));
    }
  };
  (one(std::type_identity<Ms>{}), ...);
  // A type outside the catalogue.
  std::vector<char> unknown = {static_cast<char>(0xFF), 2, 0x01, 0x00, 0x01, 0x00, 4, 0, 0, 0};
  // Its selector is past the catalogue, so the dispatch target reads a type field from the bytes
  // after the flags.
  ok &= WriteFile(dir + "/unknown_type", unknown);
  return ok;
}

// config, read lengths, then the stream (raw) or message records.
std::vector<char> FramingSeed(std::uint8_t config, std::vector<std::uint8_t> reads,
                              const std::vector<char>& rest) {
  // The count of read lengths is stored in one byte; the framing fuzzer still caps it by the input
  // left after the first two bytes.
  std::vector<char> seed = {static_cast<char>(config), static_cast<char>(reads.size())};
  seed.insert(seed.end(), reads.begin(), reads.end());
  seed.insert(seed.end(), rest.begin(), rest.end());
  return seed;
}

bool WriteFramingSeeds(const std::string& dir) {
  // Bit 3 of the config selects message records; the low three bits index kLimits, so 7 selects
  // kMaximumMessageSize, 2 selects 64 and 4 selects 4096.
  constexpr std::uint8_t kRecords = 8;
  constexpr std::uint8_t kNoLimitBelow256MiB = 7;
  constexpr std::uint8_t kLimit64 = 2;
  constexpr std::uint8_t kLimit4096 = 4;
  // Messages of 0, 7, 3 and 4099 payload bytes (the last spans a 4096-byte read; its payload is
  // the fuzzer's fill pattern).
  const std::vector<char> records = {0,
                                     2,
                                     7,
                                     2,
                                     'a',
                                     'b',
                                     'c',
                                     'd',
                                     'e',
                                     'f',
                                     'g',
                                     3,
                                     0x26,
                                     'x',
                                     'y',
                                     'z',
                                     static_cast<char>(0xE0),
                                     2};
  // The channel's own traffic: the hello, a routed message and a synchronous request.
  IPC::Message hello(IPC::MSG_ROUTING_NONE, 0xFFFF);
  // Each message below is built through the real Message API, so the traffic stream holds exactly
  // the bytes the channel would send.
  hello.WriteInt(1234);
  IPC::Message routed(7, 0x1001A);
  routed.WriteString("http://example.com/");
  routed.WriteInt(5);
  IPC::SyncMessage request(IPC::MSG_ROUTING_CONTROL, 0x20055, IPC::Message::PRIORITY_NORMAL,
                           nullptr);
  request.WriteString("http://example.com/");
  std::vector<char> traffic;
  const IPC::Message* const in_order[] = {&hello, &routed, &request};
  for (const IPC::Message* m : in_order) {
    traffic.insert(traffic.end(), m->data(), m->data() + m->size());
  }
  // A header announcing 0xFFFFFFFF payload bytes after one good message.
  std::vector<char> oversized(hello.data(), hello.data() + hello.size());
  // Appended right after the hello, so the framer must first deliver the hello and then refuse in
  // the same stream.
  const std::vector<char> huge = {-1, -1, -1, -1, 1, 0, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0};
  oversized.insert(oversized.end(), huge.begin(), huge.end());

  bool ok = true;
  // With no read lengths, the fuzzer consumes the whole stream in one read.
  ok &= WriteFile(dir + "/records_one_read",
                  FramingSeed(kRecords | kNoLimitBelow256MiB, {}, records));
  // Read byte 0 gives reads of 0 + 1 = 1 byte, so every header and payload arrives a byte at a
  // time.
  ok &= WriteFile(dir + "/records_byte_reads",
                  FramingSeed(kRecords | kNoLimitBelow256MiB, {0}, records));
  // Bytes 2 and 9 give alternating reads of 3 and 10 bytes, which cut headers part-way through.
  ok &= WriteFile(dir + "/records_header_cut",
                  FramingSeed(kRecords | kNoLimitBelow256MiB, {2, 9}, records));
  // Byte 0xF0 gives (0xF0 - 0xEF) * 4096 = 4096-byte reads, the channel's own read size.
  ok &= WriteFile(dir + "/records_channel_reads",
                  FramingSeed(kRecords | kNoLimitBelow256MiB, {0xF0}, records));
  // One message larger than the buffer the framer keeps between messages, then a small one.
  ok &= WriteFile(dir + "/records_huge", FramingSeed(kRecords | kNoLimitBelow256MiB, {0xF0},
                                                     {static_cast<char>(0xFF), 2, 1, 2, 'x'}));
  // With a limit of 4096, the header plus 4099 payload bytes of the last record is over the limit,
  // so that read is refused after the three small messages are delivered; reads are 0x7F + 1 = 128
  // bytes.
  ok &= WriteFile(dir + "/records_over_limit", FramingSeed(kRecords | kLimit4096, {0x7F}, records));
  // Reads of 5 and 13 bytes alternate, so the cuts land at varying places in the three messages.
  ok &= WriteFile(dir + "/traffic_odd_reads", FramingSeed(kNoLimitBelow256MiB, {4, 12}, traffic));
  // A 64-byte limit, so the refusal path is exercised on ordinary channel traffic.
  ok &= WriteFile(dir + "/traffic_limit_64", FramingSeed(kLimit64, {}, traffic));
  // Reads of 18 and then 2 bytes alternate, cutting the stream across the hello and the oversized
  // header.
  ok &= WriteFile(dir + "/oversized", FramingSeed(kNoLimitBelow256MiB, {17, 1}, oversized));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 marks a usage error, apart from 1 for failed writes.
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_ipc_seeds <param dir> <dispatch dir> <framing dir>\n");
    return 2;
  }
  const std::string param_dir = argv[1];
  bool ok = true;
  // Each type gets one seed, named by its index, holding its value-initialised value.
  for (std::size_t index = 0; index < tessel_fuzz::kParamTypeCount; ++index) {
    tessel_fuzz::WithParamType(index, [&](auto tag) {
      using T = typename decltype(tag)::type;
      ok &= WriteFile(param_dir + "/type" + std::to_string(index), ParamSeed(index, T{}));
    });
  }
  // Richer values for the types with checks worth reaching.
  const auto index_of = [](auto tag) {
    // The tags are compared at compile time; a type that is absent leaves 0, and a type listed
    // twice gives its last index.
    std::size_t found = 0;
    for (std::size_t i = 0; i < tessel_fuzz::kParamTypeCount; ++i) {
      tessel_fuzz::WithParamType(i, [&](auto other) {
        if constexpr (std::is_same_v<decltype(tag), decltype(other)>) found = i;
      });
    }
    return found;
  };
  SkBitmap bitmap = SkBitmap::MakeArgb(2, 2);
  // A non-zero pixel byte, so the bitmap's pixel data is not all zero.
  bitmap.pixels[0] = 0xFF;
  ok &= WriteFile(param_dir + "/bitmap_2x2",
                  ParamSeed(index_of(std::type_identity<SkBitmap>{}), bitmap));
  ok &= WriteFile(param_dir + "/url",
                  ParamSeed(index_of(std::type_identity<GURL>{}), GURL("http://example.com/a?b")));
  ok &= WriteFile(param_dir + "/rects",
                  ParamSeed(index_of(std::type_identity<std::vector<gfx::Rect>>{}),
                            std::vector<gfx::Rect>{gfx::Rect(1, 2, 3, 4), gfx::Rect(5, 6, 7, 8)}));
  ok &= WriteFile(param_dir + "/double", ParamSeed(index_of(std::type_identity<double>{}), 0.5));
  ViewHostMsg_UpdateRect_Params update;
  update.copy_rects = {gfx::Rect(1, 1, 1, 1)};
  // A nested vector of records inside the params, so the reader reaches the element readers of
  // WindowMoveRecord.
  update.window_moves = {WindowMoveRecord{1, {}, {}, {gfx::Rect(2, 2, 2, 2)}, true, false}};
  ok &= WriteFile(param_dir + "/update_rect",
                  ParamSeed(index_of(std::type_identity<ViewHostMsg_UpdateRect_Params>{}), update));

  // Accumulating with &= lets the dispatch and framing seeds still be written after any failed
  // write.
  ok &= WriteDispatchSeeds(IPC::CatalogueMessages{}, argv[2]);
  ok &= WriteFramingSeeds(argv[3]);
  if (!ok) std::fprintf(stderr, "make_ipc_seeds: could not write every seed\n");
  return ok ? 0 : 1;
}
