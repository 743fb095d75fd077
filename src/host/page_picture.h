// The arithmetic of a page's thumbnail and icon: which part of the window becomes the 212 x 132
// picture, how uniform a picture is, and which address the page's icon has. Portable: the
// Windows code draws and scales; the choices are made here.
#ifndef TESSEL_HOST_PAGE_PICTURE_H_
#define TESSEL_HOST_PAGE_PICTURE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "url/gurl.h"

namespace page_picture {

inline constexpr int kThumbnailWidth = 212;
inline constexpr int kThumbnailHeight = 132;
// 212 / 132, as the browser's other engine rounds it.
inline constexpr double kThumbnailRatio = 1.6060606;
// The part of the window drawn for a picture is at most this wide and tall, so that a window as
// large as the system allows still costs a bounded bitmap.
inline constexpr int kMaxSourceExtent = 4096;
// A picture this uniform, of a page with fewer elements, shows a page not yet drawn.
inline constexpr double kBlankScore = 0.94;
inline constexpr std::int32_t kBlankPageElements = 40;
// Favicons are drawn at this size.
inline constexpr int kIconSize = 16;
// The longest icon address downloaded (the control's own address limit).
inline constexpr std::size_t kMaxIconUrlChars = 2083;

// Window coordinates of the part of a width x height window that is scaled to the thumbnail.
struct SourceRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const SourceRect&, const SourceRect&) = default;
};

// The part of the window with the thumbnail's shape: a wide window is cut to a centred strip
// (from the left edge when it is smaller than the thumbnail), a tall one to its top. nullopt for
// a window of 2 pixels or less either way (no picture can be taken). Both extents are cut to
// kMaxSourceExtent, keeping the shape.
[[nodiscard]] std::optional<SourceRect> ChooseSourceRect(int width, int height) noexcept;

// Where StretchBlt reads: the control's 2-pixel border lies outside the window at the left and
// top, so the source starts 2 pixels in.
struct BlitSource {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const BlitSource&, const BlitSource&) = default;
};
[[nodiscard]] BlitSource BorderlessSource(const SourceRect& rect) noexcept;

// The share of pixels of 32-bit BGRA rows (4 bytes a pixel) that have the most frequent
// luminance (0.59 G + 0.30 R + 0.11 B): 1 for a uniform picture; 0 for no pixels.
[[nodiscard]] double BoringScore(std::span<const std::uint8_t> bgra) noexcept;

// The page's icon address: the icon link when it is an http or https address by itself (a
// relative link is not resolved), else scheme://host/favicon.ico of the page. Invalid for pages
// that are not http or https.
[[nodiscard]] GURL FavIconUrl(const GURL& page, std::string_view icon_link);

// Whether an address the browser asks for may be downloaded as an icon.
[[nodiscard]] bool IsDownloadableIconUrl(const GURL& url) noexcept;

}  // namespace page_picture

#endif  // TESSEL_HOST_PAGE_PICTURE_H_
