/*
 * Implements the pickle buffer and its reader. A writer grows an owned heap buffer through
 * BeginWrite, which reserves a 4-byte-aligned slot after the last item, zeroes the gaps and
 * updates the payload size held in the first 4 header bytes; the typed Write functions only fill
 * that slot. A read-only pickle instead points at received bytes and derives its header size from
 * the stored payload size. A PickleIterator copies the payload pointer and size when built,
 * Advance hands out each item and steps past its padding, and compound reads rewind on failure.
 * FindNext tells a stream reader whether a whole pickle has arrived.
 */
#include "base/pickle.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/logging.h"

namespace base {
namespace {

constexpr std::size_t kPayloadSizeField = sizeof(std::uint32_t);
// Largest payload this side builds or accepts; item lengths are 32-bit ints on the wire.
constexpr std::size_t kMaxPayload = INT_MAX;

// alignment must be a power of two: AlignUp(5, 4) is (5 + 3) & ~3 = 8, while AlignUp(8, 4) stays
// 8.
constexpr std::size_t AlignUp(std::size_t value, std::size_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

std::uint32_t LoadU32(const char* p) noexcept {
  std::uint32_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

}  // namespace

// --- PickleIterator ---------------------------------------------------------------------------

PickleIterator::PickleIterator(const Pickle& pickle) noexcept
    : payload_(pickle.payload()), payload_size_(pickle.payload_size()) {}

std::size_t PickleIterator::RemainingBytes() const noexcept {
  // After the last item, offset_ can pass payload_size_ by up to 3 padding bytes because Advance
  // rounds up. The comparison keeps the subtraction from wrapping.
  return offset_ < payload_size_ ? payload_size_ - offset_ : 0;
}

bool PickleIterator::TakeElementBudget(std::size_t count, std::size_t element_size) noexcept {
  // Dividing the budget instead of multiplying count by element_size keeps the test from
  // overflowing. With the full 64 MiB and 48-byte elements, at most 1398101 fit.
  if (element_size != 0 && count > element_budget_ / element_size) return false;
  element_budget_ -= count * element_size;
  return true;
}

const char* PickleIterator::Advance(std::size_t size) noexcept {
  // offset_ is checked before the subtraction because it may already lie past the end. A zero-size
  // read at exactly the end still succeeds.
  if (!payload_ || offset_ > payload_size_ || size > payload_size_ - offset_) return nullptr;
  const char* item = payload_ + offset_;
  // A 5-byte item at offset 0 moves offset_ to 8, and an int moves it by exactly 4.
  offset_ += AlignUp(size, sizeof(std::uint32_t));
  return item;
}

template <class T>
bool PickleIterator::ReadPod(T* result) noexcept {
  const char* item = Advance(sizeof(T));
  if (!item) return false;
  std::memcpy(result, item, sizeof(T));
  return true;
}

bool PickleIterator::ReadInt(int* result) noexcept { return ReadPod(result); }

bool PickleIterator::ReadUInt32(std::uint32_t* result) noexcept { return ReadPod(result); }

bool PickleIterator::ReadInt64(std::int64_t* result) noexcept { return ReadPod(result); }

bool PickleIterator::ReadBool(bool* result) noexcept {
  int value;
  if (!ReadInt(&value)) return false;
  *result = value != 0;
  return true;
}

bool PickleIterator::ReadLength(int* result) noexcept {
  const std::size_t start = offset_;
  int value;
  if (!ReadInt(&value)) return false;
  // ReadInt has already advanced, so rewinding makes a rejected negative length leave the iterator
  // where it was.
  if (value < 0) {
    offset_ = start;
    return false;
  }
  *result = value;
  return true;
}

bool PickleIterator::ReadBytes(const char** data, int length) noexcept {
  if (length < 0) return false;
  const char* item = Advance(static_cast<std::size_t>(length));
  if (!item) return false;
  *data = item;
  return true;
}

bool PickleIterator::ReadData(const char** data, int* length) noexcept {
  *data = nullptr;
  const std::size_t start = offset_;
  int size;
  const char* bytes;
  // ReadBytes can fail after ReadLength has advanced, hence the rewind to start. *length is left
  // untouched on failure.
  if (!ReadLength(&size) || !ReadBytes(&bytes, size)) {
    offset_ = start;
    return false;
  }
  *data = bytes;
  *length = size;
  return true;
}

bool PickleIterator::ReadString(std::string* result) {
  const std::size_t start = offset_;
  int size;
  const char* bytes;
  if (!ReadLength(&size) || !ReadBytes(&bytes, size)) {
    offset_ = start;
    return false;
  }
  result->assign(bytes, static_cast<std::size_t>(size));
  return true;
}

bool PickleIterator::ReadWString(std::u16string* result) {
  constexpr int kMaxUnits = 0x3FFFFFFF;  // keeps 2 * units within an int
  const std::size_t start = offset_;
  int units;
  const char* bytes;
  // units is bounded before it is doubled, so the byte count stays within an int: 0x3FFFFFFF * 2
  // is 0x7FFFFFFE.
  if (!ReadInt(&units) || units < 0 || units > kMaxUnits || !ReadBytes(&bytes, units * 2)) {
    offset_ = start;
    return false;
  }
  std::u16string text(static_cast<std::size_t>(units), u'\0');
  if (units > 0) std::memcpy(text.data(), bytes, static_cast<std::size_t>(units) * 2);
  *result = std::move(text);
  return true;
}

// --- Pickle -----------------------------------------------------------------------------------

Pickle::Pickle(int header_size, int initial_capacity) : header_size_(header_size) {
  // A capacity below the header size is raised to it, a negative one counts as 0, and the result
  // is rounded up to 64. For example, Pickle(16, 100) allocates 128 zeroed bytes.
  const std::size_t capacity =
      AlignUp(std::max<std::size_t>(static_cast<std::size_t>(std::max(initial_capacity, 0)),
                                    static_cast<std::size_t>(header_size_)),
              64);
  buffer_ = static_cast<char*>(std::calloc(capacity, 1));
  // If calloc fails, buffer_ stays null with capacity 0. The first write then goes through Resize,
  // which zeroes the header of the new block.
  capacity_ = buffer_ ? static_cast<int>(capacity) : 0;
}

Pickle::Pickle(const char* data, int data_length) noexcept : capacity_(kCapacityReadOnly) {
  // Every rejection below returns with buffer_ null, so payload() is null and every iterator read
  // fails.
  if (!data || data_length < static_cast<int>(kPayloadSizeField)) return;
  const std::uint32_t payload = LoadU32(data);
  if (payload > static_cast<std::uint32_t>(data_length)) return;
  // For 24 bytes whose first word holds 8, the header is 16 bytes.
  const int header_size = data_length - static_cast<int>(payload);
  if (header_size < static_cast<int>(kPayloadSizeField) ||
      header_size % static_cast<int>(sizeof(std::uint32_t)) != 0) {
    return;
  }
  header_size_ = header_size;
  buffer_ = const_cast<char*>(data);  // never written: the pickle is read-only
}

Pickle::Pickle(const Pickle& other) : header_size_(other.header_size_) {
  if (!other.buffer_) {
    capacity_ = 0;
    return;
  }
  const std::size_t used = other.size();
  // Only the header and payload are copied, not the source's spare capacity: a 20-byte pickle gets
  // a 64-byte buffer.
  const std::size_t capacity = AlignUp(used, 64);
  buffer_ = static_cast<char*>(std::malloc(capacity));
  Check(buffer_ != nullptr, "resized. ");
  std::memcpy(buffer_, other.buffer_, used);
  // Zero what lies beyond the copied bytes so later padding reads stay defined.
  std::memset(buffer_ + used, 0, capacity - used);
  capacity_ = static_cast<int>(capacity);
}

Pickle& Pickle::operator=(const Pickle& other) {
  if (this != &other) {
    // This pickle changes only after the copy succeeds. The old buffer ends up in copy, whose
    // destructor frees it only if it was owned, because capacity_ is swapped along with it.
    Pickle copy(other);
    std::swap(buffer_, copy.buffer_);
    std::swap(header_size_, copy.header_size_);
    std::swap(capacity_, copy.capacity_);
  }
  return *this;
}

Pickle::~Pickle() {
  if (!is_read_only()) std::free(buffer_);
}

std::size_t Pickle::payload_size() const noexcept { return buffer_ ? LoadU32(buffer_) : 0; }

const char* Pickle::payload() const noexcept { return buffer_ ? buffer_ + header_size_ : nullptr; }

std::size_t Pickle::size() const noexcept {
  return buffer_ ? static_cast<std::size_t>(header_size_) + payload_size() : 0;
}

void Pickle::set_payload_size(std::uint32_t size) noexcept {
  std::memcpy(buffer_, &size, sizeof(size));
}

bool Pickle::Resize(std::size_t new_capacity) {
  CheckNe(capacity_, kCapacityReadOnly, "capacity_ != kCapacityReadOnly");
  new_capacity = AlignUp(new_capacity, 64);
  // capacity_ is an int, so anything larger is refused rather than truncated.
  if (new_capacity > static_cast<std::size_t>(INT_MAX)) return false;
  char* grown = static_cast<char*>(std::realloc(buffer_, new_capacity));
  if (!grown) return false;
  if (!buffer_) std::memset(grown, 0, static_cast<std::size_t>(header_size_));
  buffer_ = grown;
  capacity_ = static_cast<int>(new_capacity);
  return true;
}

char* Pickle::BeginWrite(std::size_t length) {
  // The limit test subtracts instead of adding so that it cannot wrap. With a 16-byte header and a
  // 10-byte payload, offset is 12 and at most INT_MAX - 28 more bytes fit.
  const std::size_t old_size = payload_size();
  const std::size_t offset = AlignUp(old_size, sizeof(std::uint32_t));
  if (length > kMaxPayload - offset - static_cast<std::size_t>(header_size_)) return nullptr;
  const std::size_t new_size = offset + length;
  const std::size_t needed = static_cast<std::size_t>(header_size_) + new_size;
  // A read-only pickle wraps bytes it does not own: Resize stops the process rather than let a
  // write land in someone else's buffer (capacity_ is -1 there, so the size test alone would pass).
  if (!buffer_ || is_read_only() || needed > static_cast<std::size_t>(capacity_)) {
    // Growth doubles the capacity, or takes exactly what is needed when doubling falls short. At
    // capacity 64, needing 200 gives max(128, 200), rounded up to 256.
    const std::size_t doubled = static_cast<std::size_t>(std::max(capacity_, 0)) * 2;
    if (!Resize(std::max(doubled, needed))) return nullptr;
  }
  char* payload_start = buffer_ + header_size_;
  // Zeroes the gap between the previous item's end and this slot: after a 5-byte payload the item
  // goes at 8, and bytes 5 to 7 become zero.
  std::memset(payload_start + old_size, 0, offset - old_size);
  set_payload_size(static_cast<std::uint32_t>(new_size));
  // Zero the padding after the item: it becomes payload if another item follows.
  const std::size_t padded = AlignUp(new_size, sizeof(std::uint32_t));
  // The capacity is a multiple of 64 and the header a multiple of 4, so this padded end still lies
  // inside the buffer.
  std::memset(payload_start + new_size, 0, padded - new_size);
  return payload_start + offset;
}

bool Pickle::WriteBytes(const void* data, int length) {
  if (length < 0) return false;
  char* slot = BeginWrite(static_cast<std::size_t>(length));
  if (!slot) return false;
  // A zero length reserves an empty slot and copies nothing.
  if (length > 0) std::memcpy(slot, data, static_cast<std::size_t>(length));
  return true;
}

bool Pickle::WriteInt(int value) { return WriteBytes(&value, sizeof(value)); }

bool Pickle::WriteBool(bool value) { return WriteInt(value ? 1 : 0); }

bool Pickle::WriteUInt32(std::uint32_t value) { return WriteBytes(&value, sizeof(value)); }

bool Pickle::WriteInt64(std::int64_t value) { return WriteBytes(&value, sizeof(value)); }

bool Pickle::WriteData(const char* data, int length) {
  if (length < 0) return false;
  // Length and bytes go in as one slot, so a failed allocation leaves the pickle unchanged.
  char* slot = BeginWrite(sizeof(int) + static_cast<std::size_t>(length));
  if (!slot) return false;
  // The slot starts 4-byte aligned, so the prefix lands where ReadLength expects it and the bytes
  // follow at offset 4.
  std::memcpy(slot, &length, sizeof(length));
  if (length > 0) std::memcpy(slot + sizeof(int), data, static_cast<std::size_t>(length));
  return true;
}

bool Pickle::WriteString(std::string_view value) {
  if (value.size() > static_cast<std::size_t>(INT_MAX)) return false;
  return WriteData(value.data(), static_cast<int>(value.size()));
}

bool Pickle::WriteWString(std::u16string_view value) {
  constexpr std::size_t kMaxUnits = 0x3FFFFFFF;
  if (value.size() > kMaxUnits) return false;
  const int units = static_cast<int>(value.size());
  char* slot = BeginWrite(sizeof(int) + value.size() * 2);
  if (!slot) return false;
  // The prefix counts UTF-16 units, not bytes, which matches what ReadWString expects.
  std::memcpy(slot, &units, sizeof(units));
  if (units > 0) std::memcpy(slot + sizeof(int), value.data(), value.size() * 2);
  return true;
}

const char* Pickle::FindNext(int header_size, const char* start, const char* end) noexcept {
  if (!start || !end || end < start || header_size < static_cast<int>(kPayloadSizeField)) {
    return nullptr;
  }
  const auto available = static_cast<std::uint64_t>(end - start);
  if (available < static_cast<std::uint64_t>(header_size)) return nullptr;
  // The sum is computed in 64 bits, so a payload size near 4 GiB cannot wrap. A 16-byte header
  // with a payload of 8 needs 24 available bytes; with 23, the result is null.
  const std::uint64_t total = static_cast<std::uint64_t>(header_size) + LoadU32(start);
  if (total > available) return nullptr;
  return start + total;
}

}  // namespace base
