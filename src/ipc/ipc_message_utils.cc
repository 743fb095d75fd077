/*
 * Encodes the value types whose wire form needs more than one Pickle call. Doubles and bitmap
 * headers become fixed-size blobs built byte by byte in little-endian order, so the bytes do not
 * depend on the host's byte order. URLs, data blobs and bitmap pixels are read from blobs whose
 * length is checked before anything is copied, and rects and sizes travel as runs of ints. When a
 * read fails, its output is left untouched, except a URL, which is reset to empty.
 */
#include "ipc/ipc_message_utils.h"

#include <bit>
#include <cstring>
#include <limits>

namespace IPC {
namespace {

constexpr int kDoubleBlobSize = 8;
// Three 4-byte fields: config at 0, width at 4, height at 8.
constexpr int kBitmapHeaderSize = 12;

// For example, 0x01020304 is stored as the bytes 04 03 02 01.
void StoreLittleEndian32(std::int32_t value, char* out) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

std::int32_t LoadLittleEndian32(const char* in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return static_cast<std::int32_t>(bits);
}

}  // namespace

// --- double -----------------------------------------------------------------------------------

void ParamTraits<double>::Write(base::Pickle* m, double p) {
  // bit_cast copies the exact bits, so negative zero and NaN bit patterns come through unchanged.
  const auto bits = std::bit_cast<std::uint64_t>(p);
  char bytes[kDoubleBlobSize];
  for (int i = 0; i < kDoubleBlobSize; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  m->WriteData(bytes, kDoubleBlobSize);
}

bool ParamTraits<double>::Read(base::PickleIterator* iter, double* r) {
  const char* data;
  int length;
  // A blob of any other length, say 4 bytes, is refused, so the loop never reads past the data.
  if (!iter->ReadData(&data, &length) || length != kDoubleBlobSize) return false;
  std::uint64_t bits = 0;
  for (int i = 0; i < kDoubleBlobSize; ++i) {
    bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])) << (8 * i);
  }
  *r = std::bit_cast<double>(bits);
  return true;
}

// --- GURL -------------------------------------------------------------------------------------

void ParamTraits<GURL>::Write(base::Pickle* m, const GURL& p) {
  m->WriteString(p.possibly_invalid_spec());
}

bool ParamTraits<GURL>::Read(base::PickleIterator* iter, GURL* r) {
  // The string item has the same layout as a blob; reading it as one checks the length before
  // any copy is made.
  const char* data;
  int length;
  if (!iter->ReadData(&data, &length) || static_cast<std::size_t>(length) > kMaxUrlLength) {
    *r = GURL();
    return false;
  }
  *r = GURL(std::string_view(data, static_cast<std::size_t>(length)));
  return true;
}

// --- FilePath, DataBlob -----------------------------------------------------------------------

bool ParamTraits<base::FilePath>::Read(base::PickleIterator* iter, base::FilePath* r) {
  std::u16string path;
  if (!iter->ReadWString(&path)) return false;
  *r = base::FilePath(path);
  return true;
}

void ParamTraits<DataBlob>::Write(base::Pickle* m, const DataBlob& p) {
  // A size above INT_MAX cannot be given to WriteData's int length, so no item is written.
  if (p.bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return;
  m->WriteData(reinterpret_cast<const char*>(p.bytes.data()), static_cast<int>(p.bytes.size()));
}

bool ParamTraits<DataBlob>::Read(base::PickleIterator* iter, DataBlob* r) {
  const char* data;
  int length;
  if (!iter->ReadData(&data, &length)) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  r->bytes.assign(bytes, bytes + length);
  return true;
}

// --- gfx::Rect, gfx::Size ---------------------------------------------------------------------

void ParamTraits<gfx::Rect>::Write(base::Pickle* m, const gfx::Rect& p) {
  // This order must match the order that Read takes the ints in.
  m->WriteInt(p.x());
  m->WriteInt(p.y());
  m->WriteInt(p.width());
  m->WriteInt(p.height());
}

bool ParamTraits<gfx::Rect>::Read(base::PickleIterator* iter, gfx::Rect* r) {
  int x, y, width, height;
  if (!iter->ReadInt(&x) || !iter->ReadInt(&y) || !iter->ReadInt(&width) ||
      !iter->ReadInt(&height)) {
    return false;
  }
  *r = gfx::Rect(x, y, width, height);
  return true;
}

// The field names are reported in wire order.
void ParamTraits<gfx::Rect>::Visit(const gfx::Rect& p, std::string_view name, ParamVisitor& v) {
  v.BeginRecord(name);
  v.OnInt("x", p.x());
  v.OnInt("y", p.y());
  v.OnInt("width", p.width());
  v.OnInt("height", p.height());
  v.EndRecord();
}

void ParamTraits<gfx::Size>::Write(base::Pickle* m, const gfx::Size& p) {
  m->WriteInt(p.width());
  m->WriteInt(p.height());
}

bool ParamTraits<gfx::Size>::Read(base::PickleIterator* iter, gfx::Size* r) {
  int width, height;
  if (!iter->ReadInt(&width) || !iter->ReadInt(&height)) return false;
  *r = gfx::Size(width, height);
  return true;
}

void ParamTraits<gfx::Size>::Visit(const gfx::Size& p, std::string_view name, ParamVisitor& v) {
  v.BeginRecord(name);
  v.OnInt("width", p.width());
  v.OnInt("height", p.height());
  v.EndRecord();
}

// --- SkBitmap ---------------------------------------------------------------------------------

void ParamTraits<SkBitmap>::Write(base::Pickle* m, const SkBitmap& p) {
  char header[kBitmapHeaderSize];
  StoreLittleEndian32(p.config, header);
  StoreLittleEndian32(p.width, header + 4);
  StoreLittleEndian32(p.height, header + 8);
  m->WriteData(header, kBitmapHeaderSize);
  // An oversized pixel buffer is written as an empty blob after the header. Read turns that into
  // an empty bitmap.
  if (p.pixels.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    m->WriteData(nullptr, 0);
    return;
  }
  m->WriteData(reinterpret_cast<const char*>(p.pixels.data()), static_cast<int>(p.pixels.size()));
}

bool ParamTraits<SkBitmap>::Read(base::PickleIterator* iter, SkBitmap* r) {
  const char* header;
  int header_length;
  if (!iter->ReadData(&header, &header_length) || header_length != kBitmapHeaderSize) return false;
  const std::int32_t config = LoadLittleEndian32(header);
  const std::int32_t width = LoadLittleEndian32(header + 4);
  const std::int32_t height = LoadLittleEndian32(header + 8);

  const char* pixels;
  int pixels_length;
  if (!iter->ReadData(&pixels, &pixels_length)) return false;
  // An empty pixel blob gives a default bitmap whatever the header says: a 100 by 100 header with
  // 0 pixel bytes reads as empty.
  if (pixels_length == 0) {
    *r = SkBitmap();
    return true;
  }
  // The blob is bounded by the payload; the header is not, so it is checked against the blob
  // before anything is allocated.
  const std::int64_t row_bytes = SkBitmap::ComputeRowBytes(config, width);
  // Capping row_bytes at INT32_MAX, with height also an int32, keeps the product below 2^62, so it
  // cannot overflow int64. If ComputeRowBytes gives 400 and height is 3, the blob must be exactly
  // 1200 bytes.
  if (row_bytes <= 0 || height <= 0 || row_bytes > std::numeric_limits<std::int32_t>::max() ||
      row_bytes * height != pixels_length) {
    return false;
  }
  // The fields are set only after every check has passed, so a failed read leaves r unchanged.
  r->config = config;
  r->width = width;
  r->height = height;
  r->row_bytes = static_cast<std::int32_t>(row_bytes);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
  r->pixels.assign(bytes, bytes + pixels_length);
  return true;
}

// row_bytes is not reported, since it can be derived from config and width.
void ParamTraits<SkBitmap>::Visit(const SkBitmap& p, std::string_view name, ParamVisitor& v) {
  v.BeginRecord(name);
  v.OnInt("config", p.config);
  v.OnInt("width", p.width);
  v.OnInt("height", p.height);
  v.OnBytes("pixels", p.pixels);
  v.EndRecord();
}

}  // namespace IPC
