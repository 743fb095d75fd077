// Feeds arbitrary messages through the catalogue: any type id (catalogue types chosen by the first
// byte, or a raw type), any flags, any payload. Each message is decoded to JSON, dispatched to a
// handler that writes the parameters back and reads them again, and offered as a reply to every
// reply reader of the synchronous messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "ipc/ipc_dispatch.h"
#include "ipc/ipc_message.h"
#include "ipc/ipc_param_deserializer.h"
#include "ipc/ipc_sync_message.h"
#include "ipc/messages/message_catalogue.h"
#include "tests/fuzz/ipc_fuzz_support.h"

namespace {

// Writes the parameters a handler received and checks that they read back.
struct RewriteHandler {
  template <class M, class... Params>
  void operator()(std::type_identity<M>, const Params&... params) const {
    IPC::Message rewritten(3, M::ID);
    IPC::WriteParams(&rewritten, params...);
    base::PickleIterator iter(rewritten);
    std::tuple<Params...> again;
    if (!IPC::ReadParams(&iter, &again)) std::abort();
  }
};

// Offers message as a reply to a request of type M.
template <class M>
void ReadAsReply(const IPC::Message& message) {
  if constexpr (M::kIsSync) {
    typename M::ReplyParam values;
    std::apply(
        [&](auto&... outs) {
          IPC::ParamDeserializer<std::remove_reference_t<decltype(outs)>...> reader(outs...);
          IPC::MessageReplyDeserializer& base = reader;
          (void)base.SerializeOutputParameters(message);
        },
        values);
  }
}

template <class... Ms>
void ReadAsEveryReply(IPC::MessageList<Ms...>, const IPC::Message& message) {
  (ReadAsReply<Ms>(message), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto catalogue = IPC::MessageCatalogue();
  const std::size_t selector = data[0];
  const std::uint32_t flags = data[1] & 0x3F;
  std::size_t offset = 2;
  std::uint32_t type;
  if (selector < catalogue.size()) {
    type = catalogue[selector].type;
  } else {
    if (size < offset + 4) return 0;
    std::memcpy(&type, data + offset, sizeof(type));
    offset += 4;
  }
  const std::vector<char> bytes =
      tessel_fuzz::MessageBytes(7, type, flags, data + offset, size - offset);
  const IPC::Message received(bytes.data(), static_cast<int>(bytes.size()));
  // The channel copies a received message before handing it to another thread.
  const IPC::Message message(received);

  (void)IPC::DescribeMessage(message);
  (void)IPC::DispatchByType(IPC::CatalogueMessages{}, message, RewriteHandler{});
  if (const IPC::MessageDescriptor* entry = IPC::FindMessage(type); entry && entry->sync) {
    (void)IPC::DescribeReply(message, type);
  }
  ReadAsEveryReply(IPC::ViewHostMessages{}, message);
  (void)IPC::SyncMessage::IsMessageReplyTo(message, 0);
  (void)IPC::SyncMessage::GenerateReply(message);
  return 0;
}
