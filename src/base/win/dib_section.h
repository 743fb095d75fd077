// A 32-bit top-down DIB section: a bitmap whose pixels (blue, green, red, unused; top row first)
// this process reads and writes directly.
#ifndef TESSEL_BASE_WIN_DIB_SECTION_H_
#define TESSEL_BASE_WIN_DIB_SECTION_H_

#include <windows.h>

#include "base/win/scoped_gdi_object.h"

namespace base::win {

// A width x height bitmap compatible with dc; *bits points at its pixels while it lives. Empty
// (and *bits null) on failure.
inline ScopedBitmap CreateTopDownDib32(HDC dc, int width, int height, void** bits) noexcept {
  *bits = nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ScopedBitmap bitmap(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0));
  if (!bitmap) *bits = nullptr;
  return bitmap;
}

}  // namespace base::win

#endif  // TESSEL_BASE_WIN_DIB_SECTION_H_
