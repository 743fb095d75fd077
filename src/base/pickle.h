// Pickle: a growable byte buffer of 32-bit-aligned items behind a fixed header, with typed,
// bounds-checked reads and writes. IPC::Message is a Pickle with the 16-byte message header; the
// browser reads and writes exactly this layout.
//
// Layout: header (header_size bytes, the first 4 of which hold the payload size) followed by the
// payload. Every item starts at a payload offset that is a multiple of 4; the gap before it is
// zero. The payload size counts up to the end of the last item, without trailing padding.
#ifndef TESSEL_BASE_PICKLE_H_
#define TESSEL_BASE_PICKLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

class Pickle;

// A read position in a pickle's payload. A fresh iterator reads from the first item. Reads advance
// it only when they succeed.
class PickleIterator {
 public:
  PickleIterator() = default;
  explicit PickleIterator(const Pickle& pickle) noexcept;

  [[nodiscard]] bool ReadInt(int* result) noexcept;
  [[nodiscard]] bool ReadBool(bool* result) noexcept;
  [[nodiscard]] bool ReadUInt32(std::uint32_t* result) noexcept;
  [[nodiscard]] bool ReadInt64(std::int64_t* result) noexcept;
  [[nodiscard]] bool ReadString(std::string* result);
  [[nodiscard]] bool ReadWString(std::u16string* result);
  // A length-prefixed blob; *data points into the pickle (null on failure).
  [[nodiscard]] bool ReadData(const char** data, int* length) noexcept;
  // length raw bytes with no prefix; *data points into the pickle.
  [[nodiscard]] bool ReadBytes(const char** data, int length) noexcept;
  // A length prefix alone (for vectors): must be >= 0.
  [[nodiscard]] bool ReadLength(int* result) noexcept;

  // Payload bytes not yet read (0 once the iterator is at or past the end).
  [[nodiscard]] std::size_t RemainingBytes() const noexcept;

  // What reading one message may make the reader allocate beyond copies of payload bytes: the
  // elements of the vectors it reads. A vector element can take ten times its wire size (a pair of
  // empty strings: 8 bytes on the wire, 48 or 64 in memory), so a full-size message of tiny
  // elements would otherwise cost more than the 32-bit product's address space.
  static constexpr std::size_t kElementBudget = 64 * 1024 * 1024;
  // Takes count elements of element_size bytes from the budget; false (and nothing taken) when
  // they do not fit.
  [[nodiscard]] bool TakeElementBudget(std::size_t count, std::size_t element_size) noexcept;

 private:
  // Returns the item's bytes and advances past it (with alignment), or null when it does not fit.
  const char* Advance(std::size_t size) noexcept;
  template <class T>
  bool ReadPod(T* result) noexcept;

  const char* payload_ = nullptr;
  std::size_t payload_size_ = 0;
  std::size_t offset_ = 0;
  std::size_t element_budget_ = kElementBudget;
};

class Pickle {
 public:
  // Marks a pickle that wraps bytes it does not own; such a pickle cannot be written.
  static constexpr int kCapacityReadOnly = -1;

  // An empty, owning pickle with the given header size (a multiple of 4, at least 4) and room for
  // initial_capacity bytes in all.
  explicit Pickle(int header_size = 4, int initial_capacity = 64);
  // Wraps received bytes without copying: read-only. The header size is data_length minus the
  // payload size written in the first 4 bytes; bytes that cannot hold a consistent header make an
  // empty pickle from which every read fails.
  Pickle(const char* data, int data_length) noexcept;
  // Copies into an owning buffer (capacity: header + payload rounded up to 64 bytes).
  Pickle(const Pickle& other);
  Pickle& operator=(const Pickle& other);
  virtual ~Pickle();

  [[nodiscard]] std::size_t payload_size() const noexcept;
  [[nodiscard]] const char* payload() const noexcept;
  [[nodiscard]] int header_size() const noexcept { return header_size_; }
  // Header followed by the payload, without trailing padding: what goes on the wire.
  [[nodiscard]] const char* data() const noexcept { return buffer_; }
  [[nodiscard]] std::size_t size() const noexcept;
  [[nodiscard]] int capacity() const noexcept { return capacity_; }
  [[nodiscard]] bool is_read_only() const noexcept { return capacity_ == kCapacityReadOnly; }

  // Appends one item. Fails (and leaves the pickle unchanged) only when memory cannot be obtained.
  bool WriteInt(int value);
  bool WriteBool(bool value);
  bool WriteUInt32(std::uint32_t value);
  bool WriteInt64(std::int64_t value);
  bool WriteString(std::string_view value);
  bool WriteWString(std::u16string_view value);
  bool WriteData(const char* data, int length);
  // length raw bytes, no length prefix.
  bool WriteBytes(const void* data, int length);

  // Finds the end of the pickle that starts at [start, end): returns null when the bytes do not yet
  // hold a whole one (a payload size that wraps the address arithmetic counts as incomplete).
  static const char* FindNext(int header_size, const char* start, const char* end) noexcept;

 protected:
  // The header, for derived classes that keep fields in it. Writable only when owned.
  [[nodiscard]] char* mutable_header() noexcept { return buffer_; }
  [[nodiscard]] const char* header() const noexcept { return buffer_; }

 private:
  friend class PickleIterator;

  void set_payload_size(std::uint32_t size) noexcept;
  // Grows the buffer to at least new_capacity bytes (rounded up to 64); false when out of memory.
  bool Resize(std::size_t new_capacity);
  // Reserves an aligned slot of length bytes at the end of the payload; null when out of memory.
  char* BeginWrite(std::size_t length);

  char* buffer_ = nullptr;  // owned unless read-only
  int header_size_ = 0;
  int capacity_ = 0;
};

}  // namespace base

#endif  // TESSEL_BASE_PICKLE_H_
