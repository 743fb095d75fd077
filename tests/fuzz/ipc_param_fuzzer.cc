// Feeds arbitrary payloads to one parameter reader, chosen by the first input byte. Whatever reads
// must write back to bytes that read again to the same bytes, and must render as JSON. Every
// parameter type of the catalogue is listed (checked at compile time); readers must never read
// beyond the payload, and what they allocate is bounded by the payload (run with -malloc_limit_mb,
// as scripts/fuzz.sh does).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/pickle.h"
#include "ipc/ipc_message.h"
#include "ipc/ipc_message_utils.h"
#include "ipc/json_param_writer.h"
#include "tests/fuzz/ipc_fuzz_support.h"

static_assert(tessel_fuzz::kEveryTypeListed,
              "a parameter type of the catalogue is missing from tessel_fuzz::ParamTypes");

namespace {

std::vector<char> PayloadOf(const IPC::Message& message) {
  return std::vector<char>(message.payload(), message.payload() + message.payload_size());
}

template <class T>
void CheckType(const IPC::Message& input) {
  base::PickleIterator iter(input);
  T value{};
  if (!IPC::ReadParam(&iter, &value)) return;

  IPC::Message first(1, 1);
  IPC::WriteParam(&first, value);
  std::string json;
  IPC::JsonParamWriter writer(&json);
  IPC::VisitParam(value, {}, writer);

  base::PickleIterator again(first);
  T reread{};
  if (!IPC::ReadParam(&again, &reread) || again.RemainingBytes() != 0) std::abort();
  IPC::Message second(1, 1);
  IPC::WriteParam(&second, reread);
  if (PayloadOf(first) != PayloadOf(second)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::vector<char> bytes = tessel_fuzz::MessageBytes(1, 1, 2, data + 1, size - 1);
  const IPC::Message input(bytes.data(), static_cast<int>(bytes.size()));
  tessel_fuzz::WithParamType(data[0] % tessel_fuzz::kParamTypeCount,
                             [&](auto tag) { CheckType<typename decltype(tag)::type>(input); });
  return 0;
}
