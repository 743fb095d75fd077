/*
 * Renders an IViewObject into an off-screen 32-bit top-down DIB and saves its pixels after a
 * 12-byte header in a single write. The bitmap is selected into a memory DC only while Draw runs.
 * GdiFlush then makes GDI finish writing the bits before they are copied out.
 */
#include "snapshot.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/win/dib_section.h"
#include "base/win/scoped_gdi_object.h"
#include "base/win/scoped_handle.h"
#include "base/win/scoped_select_object.h"

namespace standin {

bool WriteSnapshot(IViewObject* view, int width, int height, const std::wstring& path) {
  // The 16384 cap keeps the pixel data at most 16384 x 16384 x 4 = 1,073,741,824 bytes, which fits
  // the DWORD length that WriteFile takes.
  if (!view || width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  const base::win::ScopedDc memory(::CreateCompatibleDC(nullptr));
  if (!memory) return false;
  void* bits = nullptr;
  const base::win::ScopedBitmap bitmap =
      base::win::CreateTopDownDib32(memory.Get(), width, height, &bits);
  if (!bitmap || !bits) return false;
  {
    const base::win::ScopedSelectObject selection(memory.Get(), bitmap.Get());
    const RECTL bounds{0, 0, width, height};
    // Draw paints into bounds while the bitmap is selected. The selection is undone at the end of
    // this block, before the bits are read.
    if (FAILED(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory.Get(), &bounds,
                          nullptr, nullptr, 0))) {
      return false;
    }
  }
  ::GdiFlush();
  // The size is computed in size_t so the product cannot overflow int. For example, 800 x 600
  // gives 1,920,000 pixel bytes plus the 12-byte header.
  const std::size_t pixel_bytes = static_cast<std::size_t>(width) * height * 4;
  std::vector<std::uint8_t> file(12 + pixel_bytes);
  std::memcpy(file.data(), "TSNP", 4);
  const std::int32_t size[2] = {width, height};
  std::memcpy(file.data() + 4, size, sizeof(size));
  std::memcpy(file.data() + 12, bits, pixel_bytes);
  const base::win::ScopedFileHandle out(::CreateFileW(
      path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return false;
  DWORD written = 0;
  return ::WriteFile(out.Get(), file.data(), static_cast<DWORD>(file.size()), &written, nullptr) &&
         written == file.size();
}

}  // namespace standin
