// The pictures a view sends: the page drawn and scaled to the thumbnail, and an icon file drawn
// at the favicon size, both as opaque-where-drawn 32-bit bitmaps in the channel's form.
#ifndef TESSEL_HOSTING_WINDOW_PAGE_PICTURE_CAPTURE_H_
#define TESSEL_HOSTING_WINDOW_PAGE_PICTURE_CAPTURE_H_

#include <ole2.h>
#include <windows.h>

#include <optional>

#include "gfx/sk_bitmap.h"

namespace page_picture {

// Control thread: the document (its IViewObject) drawn as a width x height window and scaled to
// the 212 x 132 thumbnail. nullopt when the window is too small to picture (nothing is drawn);
// an empty bitmap when drawing failed.
[[nodiscard]] std::optional<SkBitmap> CapturePage(IUnknown* document, HWND window, int width,
                                                  int height);

// The icon drawn at size x size: where its mask is clear the pixel is opaque, unless the icon
// carries its own alpha. Empty on failure.
[[nodiscard]] SkBitmap IconToBitmap(HICON icon, int size);

}  // namespace page_picture

#endif  // TESSEL_HOSTING_WINDOW_PAGE_PICTURE_CAPTURE_H_
