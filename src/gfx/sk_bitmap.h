// SkBitmap: a raster picture as it crosses the channel: a pixel configuration, the size, the bytes
// of one row and the pixel rows, top row first. Thumbnails and favicons are 32-bit ARGB
// (kARGB_8888_Config: 4 bytes a pixel, rows without padding).
//
// Invariant kept by every reader and by MakeArgb: pixels holds exactly row_bytes * height bytes,
// or nothing for an empty bitmap.
#ifndef TESSEL_GFX_SK_BITMAP_H_
#define TESSEL_GFX_SK_BITMAP_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

struct SkBitmap {
  // Pixel configurations of the graphics library, by their wire values.
  enum Config : std::int32_t {
    kNo_Config = 0,
    kA1_Config = 1,
    kA8_Config = 2,
    kIndex8_Config = 3,
    kRGB_565_Config = 4,
    kARGB_4444_Config = 5,
    kARGB_8888_Config = 6,
  };

  // Bytes of one row of the given configuration and width; 0 for an unknown configuration or a
  // negative width (such a bitmap cannot hold pixels).
  [[nodiscard]] static constexpr std::int64_t ComputeRowBytes(std::int32_t config,
                                                              std::int32_t width) noexcept {
    if (width < 0) return 0;
    const std::int64_t w = width;
    switch (config) {
      case kA1_Config:
        return (w + 7) / 8;
      case kA8_Config:
      case kIndex8_Config:
        return w;
      case kRGB_565_Config:
      case kARGB_4444_Config:
        return w * 2;
      case kARGB_8888_Config:
        return w * 4;
      default:
        return 0;
    }
  }

  // A zero-filled 32-bit ARGB bitmap (empty when either extent is not positive).
  [[nodiscard]] static SkBitmap MakeArgb(std::int32_t width, std::int32_t height) {
    SkBitmap bitmap;
    if (width <= 0 || height <= 0 || width > std::numeric_limits<std::int32_t>::max() / 4) {
      return bitmap;
    }
    bitmap.config = kARGB_8888_Config;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.row_bytes = width * 4;
    bitmap.pixels.assign(
        static_cast<std::size_t>(bitmap.row_bytes) * static_cast<std::size_t>(height), 0);
    return bitmap;
  }

  [[nodiscard]] bool empty() const noexcept { return pixels.empty(); }

  std::int32_t config = kNo_Config;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t row_bytes = 0;
  std::vector<std::uint8_t> pixels;
};

#endif  // TESSEL_GFX_SK_BITMAP_H_
