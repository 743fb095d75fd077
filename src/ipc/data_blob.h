// IPC::DataBlob: an opaque length-prefixed byte item of a message (for example an input event),
// kept as bytes rather than text so that decoders show it as such.
#ifndef TESSEL_IPC_DATA_BLOB_H_
#define TESSEL_IPC_DATA_BLOB_H_

#include <cstdint>
#include <vector>

namespace IPC {

struct DataBlob {
  std::vector<std::uint8_t> bytes;

  friend bool operator==(const DataBlob&, const DataBlob&) = default;
};

}  // namespace IPC

#endif  // TESSEL_IPC_DATA_BLOB_H_
