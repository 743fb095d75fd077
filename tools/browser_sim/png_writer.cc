/*
 * Encodes a buffer of RGB pixels as a PNG image. EncodePng checks the sizes, prefixes each pixel
 * row with a filter byte and wraps the rows in a zlib stream of stored blocks through StoredZlib.
 * It then writes the signature and the IHDR, IDAT and IEND chunks with AppendChunk. Crc32, driven
 * by a table built at compile time, checks each chunk, and Adler32 closes the zlib stream.
 */
#include "tools/browser_sim/png_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace browser_sim {
namespace {

// The lookup table for the table-driven CRC-32 that PNG chunks use, computed once at compile time.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

void AppendBigEndian(std::string* out, std::uint32_t value) {
  out->push_back(static_cast<char>(value >> 24));
  out->push_back(static_cast<char>(value >> 16));
  out->push_back(static_cast<char>(value >> 8));
  out->push_back(static_cast<char>(value));
}

void AppendChunk(std::string* out, std::string_view type, std::string_view data) {
  // The length field counts only the data. The CRC covers the type and the data but not the
  // length, which is why start is taken after the length is appended.
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out->size();
  out->append(type);
  out->append(data);
  AppendBigEndian(out, Crc32(std::string_view(*out).substr(start)));
}

// A zlib stream of stored deflate blocks (at most 65535 bytes each).
std::string StoredZlib(std::string_view raw) {
  std::string out = {'\x78', '\x01'};
  std::size_t pos = 0;
  // The do-while makes even empty input produce one final, empty block.
  do {
    const std::size_t size = std::min<std::size_t>(raw.size() - pos, 65535);
    const bool last = pos + size == raw.size();
    out.push_back(last ? '\x01' : '\x00');
    // Each block header is the final-block flag, then LEN in little-endian order, then its ones'
    // complement NLEN. A 300-byte block gives 2C 01 D3 FE.
    out.push_back(static_cast<char>(size & 0xFF));
    out.push_back(static_cast<char>(size >> 8));
    out.push_back(static_cast<char>(~size & 0xFF));
    out.push_back(static_cast<char>((~size >> 8) & 0xFF));
    out.append(raw.substr(pos, size));
    pos += size;
  } while (pos < raw.size());
  AppendBigEndian(&out, Adler32(raw));
  return out;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) noexcept {
  // The CRC is inverted on entry and on exit, so passing a previous result as crc continues that
  // checksum over more bytes.
  crc = ~crc;
  for (const char c : bytes) {
    crc = kCrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

std::uint32_t Adler32(std::string_view bytes) noexcept {
  constexpr std::uint32_t kModulus = 65521;
  // a starts at 1 and b at 0, and b is packed into the high half. The single byte 'a' (97) gives
  // a=98 and b=98, which is 0x00620062.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char c : bytes) {
    a = (a + static_cast<unsigned char>(c)) % kModulus;
    b = (b + a) % kModulus;
  }
  return (b << 16) | a;
}

std::string EncodePng(int width, int height, std::span<const std::uint8_t> rgb) {
  // The bounds keep each dimension within 32768, so the pixel and row byte counts below fit
  // comfortably in size_t.
  if (width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000) return {};
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  // The buffer must be exactly 3 * width * height bytes; any other size gives an empty result.
  if (rgb.size() != row_bytes * static_cast<std::size_t>(height)) return {};

  std::string raw;  // each row: filter type 0 (none), then its pixels
  raw.reserve((row_bytes + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');
    const auto row = rgb.subspan(static_cast<std::size_t>(y) * row_bytes, row_bytes);
    raw.append(reinterpret_cast<const char*>(row.data()), row.size());
  }

  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  AppendBigEndian(&header, static_cast<std::uint32_t>(width));
  AppendBigEndian(&header, static_cast<std::uint32_t>(height));
  header += std::string{'\x08', '\x02', '\x00', '\x00', '\x00'};  // 8 bits, RGB, deflate, none, no
  AppendChunk(&png, "IHDR", header);
  AppendChunk(&png, "IDAT", StoredZlib(raw));
  AppendChunk(&png, "IEND", {});
  return png;
}

}  // namespace browser_sim
