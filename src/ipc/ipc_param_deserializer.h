// IPC::ParamDeserializer: the reply reader of a synchronous message, bound to the sender's reply
// variables. It reads the reply values in order with the encodings of ipc_message_utils.h. Each
// value is read into a temporary and stored only when it read, so on a failed read the variables
// before the failing one hold the reply's values and the others keep what they held.
#ifndef TESSEL_IPC_IPC_PARAM_DESERIALIZER_H_
#define TESSEL_IPC_IPC_PARAM_DESERIALIZER_H_

#include <new>
#include <tuple>
#include <utility>

#include "base/pickle.h"
#include "ipc/ipc_message_utils.h"
#include "ipc/ipc_sync_message.h"

namespace IPC {

template <class... Outs>
class ParamDeserializer final : public MessageReplyDeserializer {
 public:
  explicit ParamDeserializer(Outs&... outs) noexcept : outs_(outs...) {}

 private:
  // A reply that cannot be held in memory is a reply that does not read.
  bool ReadReplyValues(base::PickleIterator iter) override {
    try {
      return std::apply([&](Outs&... out) { return (ReadOne(&iter, out) && ...); }, outs_);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  template <class T>
  static bool ReadOne(base::PickleIterator* iter, T& out) {
    T value{};
    if (!ReadParam(iter, &value)) return false;
    out = std::move(value);
    return true;
  }

  std::tuple<Outs&...> outs_;
};

}  // namespace IPC

#endif  // TESSEL_IPC_IPC_PARAM_DESERIALIZER_H_
