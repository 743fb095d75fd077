/*
 * Turns a hosting window's page and its icons into bitmaps for the channel. CapturePage picks a
 * part of the page with ChooseSourceRect, has the document draw itself through OleDraw into a
 * white bitmap shifted so that the part's corner is the origin, then halftone-stretches the
 * BlitSource rectangle into a thumbnail DibCanvas and copies its bits out as opaque ARGB.
 * IconToBitmap draws an icon's mask and its colour into two DibCanvases of the same size. It keeps
 * the colour alpha if any pixel has one and otherwise builds alpha from the mask.
 */
#include "hosting_window/page_picture_capture.h"

#include <ole2.h>

#include <cstring>

#include "base/win/dib_section.h"
#include "base/win/scoped_gdi_object.h"
#include "base/win/scoped_get_dc.h"
#include "base/win/scoped_select_object.h"
#include "host/page_picture.h"

namespace page_picture {
namespace {

// A 32-bit top-down DIB selected into its own memory DC.
class DibCanvas {
 public:
  // The DC, the DIB and its selection are made in member declaration order, so the bitmap exists
  // before select_ puts it into the DC.
  DibCanvas(HDC compatible, int width, int height)
      : dc_(::CreateCompatibleDC(compatible)),
        bitmap_(base::win::CreateTopDownDib32(compatible, width, height, &bits_)),
        select_(dc_.Get(), bitmap_.Get()),
        bytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {}
  [[nodiscard]] bool ok() const noexcept { return dc_ && bitmap_ && bits_; }
  [[nodiscard]] HDC dc() const noexcept { return dc_.Get(); }
  [[nodiscard]] std::uint8_t* bits() const noexcept { return static_cast<std::uint8_t*>(bits_); }
  // Counted in size_t so a large width times height cannot overflow int; a 16 x 16 canvas is 1024
  // bytes.
  [[nodiscard]] std::size_t bytes() const noexcept { return bytes_; }

 private:
  // Destroyed in reverse order: select_ first takes the DIB out of the DC, then the DIB is freed,
  // then the DC.
  base::win::ScopedDc dc_;
  // Declared before bitmap_ so it is set to null before the DIB creation writes the pixel pointer
  // through &bits_.
  void* bits_ = nullptr;
  base::win::ScopedBitmap bitmap_;
  base::win::ScopedSelectObject select_;
  std::size_t bytes_;
};

}  // namespace

std::optional<SkBitmap> CapturePage(IUnknown* document, HWND window, int width, int height) {
  const std::optional<SourceRect> source = ChooseSourceRect(width, height);
  // No usable part means nothing is drawn, which the caller tells apart from a failed drawing.
  if (!source) return std::nullopt;
  const BlitSource blit = BorderlessSource(*source);
  const int part_width = source->right - source->left;
  const int part_height = source->bottom - source->top;
  // A missing document or an empty blit area counts as a failed drawing: an empty bitmap, not
  // nullopt.
  if (!document || blit.width <= 0 || blit.height <= 0) return SkBitmap();

  const base::win::ScopedGetDc window_dc(window);
  if (!window_dc) return SkBitmap();
  // Only the chosen part of the page is drawn: the document is placed so that the part's corner
  // is the bitmap's origin.
  const base::win::ScopedDc page_dc(::CreateCompatibleDC(window_dc.Get()));
  const base::win::ScopedBitmap page(
      ::CreateCompatibleBitmap(window_dc.Get(), part_width, part_height));
  if (!page_dc || !page) return SkBitmap();
  const base::win::ScopedSelectObject page_select(page_dc.Get(), page.Get());
  ::PatBlt(page_dc.Get(), 0, 0, part_width, part_height, WHITENESS);
  // The whole window-sized document is shifted by the part's corner: with source left 100 and top
  // 50 in an 800-wide window, bounds become {-100, -50, 700, height - 50}, so page point (100, 50)
  // lands on (0, 0).
  const RECT bounds{-source->left, -source->top, width - source->left, height - source->top};
  if (FAILED(::OleDraw(document, DVASPECT_CONTENT, page_dc.Get(), &bounds))) return SkBitmap();

  DibCanvas thumbnail(window_dc.Get(), kThumbnailWidth, kThumbnailHeight);
  if (!thumbnail.ok()) return SkBitmap();
  ::SetStretchBltMode(thumbnail.dc(), HALFTONE);
  ::SetBrushOrgEx(thumbnail.dc(), 0, 0, nullptr);
  // page_dc holds only the part, so blit coordinates given in page terms are shifted by the same
  // corner.
  if (!::StretchBlt(thumbnail.dc(), 0, 0, kThumbnailWidth, kThumbnailHeight, page_dc.Get(),
                    blit.x - source->left, blit.y - source->top, blit.width, blit.height,
                    SRCCOPY)) {
    return SkBitmap();
  }
  ::GdiFlush();
  SkBitmap picture = SkBitmap::MakeArgb(kThumbnailWidth, kThumbnailHeight);
  std::memcpy(picture.pixels.data(), thumbnail.bits(), picture.pixels.size());
  // GDI leaves the unused byte 0: a page picture is opaque everywhere.
  for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 0xFF;
  return picture;
}

SkBitmap IconToBitmap(HICON icon, int size) {
  if (!icon || size <= 0) return SkBitmap();
  const base::win::ScopedGetDc screen(nullptr);
  if (!screen) return SkBitmap();
  DibCanvas mask(screen.Get(), size, size);
  DibCanvas colour(screen.Get(), size, size);
  if (!mask.ok() || !colour.ok()) return SkBitmap();
  // The colour canvas starts all zero so that DrawIconEx blends onto transparent black.
  std::memset(colour.bits(), 0, colour.bytes());
  if (!::DrawIconEx(mask.dc(), 0, 0, icon, size, size, 0, nullptr, DI_MASK) ||
      !::DrawIconEx(colour.dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL)) {
    return SkBitmap();
  }
  ::GdiFlush();
  SkBitmap picture = SkBitmap::MakeArgb(size, size);
  std::memcpy(picture.pixels.data(), colour.bits(), picture.pixels.size());
  // An icon with an alpha channel was blended onto transparent black: its pixels are already
  // premultiplied with their own alpha. Otherwise the mask says which pixels are drawn.
  bool has_alpha = false;
  // Stops at the first pixel whose alpha byte is not zero.
  for (std::size_t i = 3; i < picture.pixels.size() && !has_alpha; i += 4) {
    has_alpha = picture.pixels[i] != 0;
  }
  if (has_alpha) return picture;
  const std::uint8_t* const mask_bits = mask.bits();
  for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
    // In a DI_MASK drawing a black pixel (all three colour bytes zero) marks where the icon shows.
    const bool drawn = (mask_bits[i] | mask_bits[i + 1] | mask_bits[i + 2]) == 0;
    if (drawn) {
      picture.pixels[i + 3] = 0xFF;
    } else {
      // Pixels outside the mask become zero in all four bytes: transparent, with no colour left
      // behind.
      std::memset(&picture.pixels[i], 0, 4);
    }
  }
  return picture;
}

}  // namespace page_picture
