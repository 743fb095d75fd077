/*
 * Checks the PNG encoder and its two checksums by taking the encoder's output apart again. Chunks
 * walks the chunk records after the signature and checks each CRC. Inflate reads the zlib stream
 * held in IDAT back into raw bytes, accepting only stored deflate blocks, and checks the trailing
 * Adler-32 against what it rebuilt. The row test then compares every scanline byte for byte with
 * the pixels it passed in. The last test covers sizes that do not match the pixel buffer.
 */
#include "tools/browser_sim/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using browser_sim::Adler32;
using browser_sim::Crc32;
using browser_sim::EncodePng;

// Reads the four bytes at offset at as a big-endian number. Each byte is cast to unsigned char
// first so that a byte of 0x80 or above does not sign-extend into the higher bits. The caller must
// keep at + 3 inside bytes.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) << 24 |
                                    static_cast<unsigned char>(bytes[at + 1]) << 16 |
                                    static_cast<unsigned char>(bytes[at + 2]) << 8 |
                                    static_cast<unsigned char>(bytes[at + 3]));
}

struct Chunk {
  std::string type;
  std::string data;
};

// Splits a PNG into its chunks, checking each CRC.
std::vector<Chunk> Chunks(const std::string& png) {
  std::vector<Chunk> chunks;
  // Chunks begin after the 8-byte signature. Each is a 4-byte length, a 4-byte type, length data
  // bytes and a 4-byte CRC, so 12 bytes plus its data, and the loop stops once fewer than 12 bytes
  // are left.
  std::size_t pos = 8;
  while (pos + 12 <= png.size()) {
    const std::uint32_t length = BigEndian(png, pos);
    Chunk chunk{png.substr(pos + 4, 4), png.substr(pos + 8, length)};
    // The CRC is computed over the type and the data only, not over the length field.
    EXPECT_EQ(BigEndian(png, pos + 8 + length), Crc32(png.substr(pos + 4, 4 + length)))
        << chunk.type;
    chunks.push_back(chunk);
    pos += 12 + length;
  }
  // Landing exactly on the end proves there are no trailing bytes and no chunk cut short.
  EXPECT_EQ(pos, png.size());
  return chunks;
}

// Undoes the stored deflate blocks of a zlib stream, checking its Adler-32.
std::string Inflate(const std::string& zlib) {
  EXPECT_EQ(zlib.substr(0, 2), std::string("\x78\x01", 2));
  std::string raw;
  std::size_t pos = 2;
  bool last = false;
  while (!last && pos + 5 <= zlib.size()) {
    // In a stored block's header byte, bit 0 marks the final block and bits 1 and 2 give the block
    // type, which must be zero. LEN and its complement NLEN follow as little-endian 16-bit values.
    last = zlib[pos] & 1;
    EXPECT_EQ(zlib[pos] & 6, 0);  // stored
    const std::size_t size =
        static_cast<unsigned char>(zlib[pos + 1]) | static_cast<unsigned char>(zlib[pos + 2]) << 8;
    const std::size_t complement =
        static_cast<unsigned char>(zlib[pos + 3]) | static_cast<unsigned char>(zlib[pos + 4]) << 8;
    // NLEN must be the ones' complement of LEN, so their XOR has all sixteen bits set.
    EXPECT_EQ(size ^ complement, 0xFFFFu);
    raw += zlib.substr(pos + 5, size);
    pos += 5 + size;
  }
  EXPECT_TRUE(last);
  // After the final block exactly four bytes must remain, and they must hold the big-endian
  // Adler-32 of the data rebuilt so far.
  EXPECT_EQ(pos + 4, zlib.size());
  EXPECT_EQ(BigEndian(zlib, pos), Adler32(raw));
  return raw;
}

TEST(PngWriterTest, KnownChecksums) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Adler32("Wikipedia"), 0x11E60398u);
  EXPECT_EQ(Adler32(""), 1u);
}

TEST(PngWriterTest, WritesHeaderRowsAndEnd) {
  struct Row {
    const char* name;
    int width;
    int height;
  };
  // 200 x 120 x 3 bytes plus filter bytes take two stored blocks.
  const Row rows[] = {{"one pixel", 1, 1}, {"two rows", 2, 2}, {"several blocks", 200, 120}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Byte i holds i * 7 truncated to a byte, so neighbouring bytes differ and a byte in the wrong
    // place fails the row comparison.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(row.width * row.height * 3));
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
    const std::string png = EncodePng(row.width, row.height, rgb);
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const std::vector<Chunk> chunks = Chunks(png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(BigEndian(chunks[0].data, 0), static_cast<std::uint32_t>(row.width));
    EXPECT_EQ(BigEndian(chunks[0].data, 4), static_cast<std::uint32_t>(row.height));
    EXPECT_EQ(chunks[0].data.substr(8), std::string("\x08\x02\x00\x00\x00", 5));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    const std::string raw = Inflate(chunks[1].data);
    // Each scanline is one filter byte followed by width * 3 RGB bytes. For width 2 the stride is
    // 7, and 2 rows give 14 raw bytes.
    const std::size_t stride = static_cast<std::size_t>(row.width) * 3 + 1;
    ASSERT_EQ(raw.size(), stride * static_cast<std::size_t>(row.height));
    for (int y = 0; y < row.height; ++y) {
      EXPECT_EQ(raw[y * stride], '\0');  // filter: none
      EXPECT_EQ(
          raw.substr(y * stride + 1, stride - 1),
          std::string(reinterpret_cast<const char*>(rgb.data()) + y * (stride - 1), stride - 1));
    }
  }
}

TEST(PngWriterTest, RefusesSizesThatDoNotFitThePixels) {
  // Six bytes are exactly two RGB pixels, so only 2 x 1 is accepted. A 1 x 1 image would need 3
  // bytes, and 0 x 2 and 2 x -1 are refused. The encoder signals a refusal by returning an empty
  // string.
  const std::vector<std::uint8_t> six(6);
  EXPECT_EQ(EncodePng(1, 1, six), "");
  EXPECT_EQ(EncodePng(0, 2, six), "");
  EXPECT_EQ(EncodePng(2, -1, six), "");
  EXPECT_NE(EncodePng(2, 1, six), "");
}

}  // namespace
