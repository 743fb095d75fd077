// A PNG encoder small enough to carry along: 8-bit RGB, no filtering, the image data in stored
// (uncompressed) deflate blocks. Files are larger than a compressing encoder's but open anywhere,
// and nothing beyond the standard library is needed.
#ifndef TESSEL_TOOLS_BROWSER_SIM_PNG_WRITER_H_
#define TESSEL_TOOLS_BROWSER_SIM_PNG_WRITER_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace browser_sim {

// rgb: height rows of width pixels, 3 bytes each (red, green, blue), top row first. Empty when the
// sizes do not fit the pixels or are zero.
[[nodiscard]] std::string EncodePng(int width, int height, std::span<const std::uint8_t> rgb);

// The checksums PNG uses, exposed for tests.
[[nodiscard]] std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0) noexcept;
[[nodiscard]] std::uint32_t Adler32(std::string_view bytes) noexcept;

}  // namespace browser_sim

#endif  // TESSEL_TOOLS_BROWSER_SIM_PNG_WRITER_H_
