#include "host/page_picture.h"

#include <algorithm>
#include <array>
#include <string>

namespace page_picture {

std::optional<SourceRect> ChooseSourceRect(int width, int height) noexcept {
  // A window of a line or two (or none) has nothing to show, and its ratio is undefined.
  if (width <= 2 || height <= 2) return std::nullopt;
  const double ratio = static_cast<double>(width) / height;
  SourceRect rect{0, 0, width, height};
  if (width >= kThumbnailWidth && height >= kThumbnailHeight) {
    if (ratio > kThumbnailRatio) {
      const int cut = static_cast<int>(height * kThumbnailRatio);
      rect.left = (width - cut) / 2;
      rect.right = rect.left + cut;
    } else {
      rect.bottom = static_cast<int>(width / kThumbnailRatio);
    }
  } else if (ratio >= kThumbnailRatio) {
    rect.right = static_cast<int>(height * kThumbnailRatio);
  } else {
    rect.bottom = static_cast<int>(width / kThumbnailRatio);
  }
  // A huge window: the top-left part of the chosen strip, with the same shape.
  const int cut_width = rect.right - rect.left;
  const int cut_height = rect.bottom - rect.top;
  if (cut_width > kMaxSourceExtent || cut_height > kMaxSourceExtent) {
    const std::int64_t longest = std::max(cut_width, cut_height);
    rect.right =
        rect.left +
        std::max<int>(1, static_cast<int>(std::int64_t{cut_width} * kMaxSourceExtent / longest));
    rect.bottom =
        rect.top +
        std::max<int>(1, static_cast<int>(std::int64_t{cut_height} * kMaxSourceExtent / longest));
  }
  return rect;
}

BlitSource BorderlessSource(const SourceRect& rect) noexcept {
  constexpr int kBorder = 2;
  return BlitSource{rect.left + kBorder, rect.top + kBorder, rect.right - rect.left - kBorder,
                    rect.bottom - kBorder};
}

double BoringScore(std::span<const std::uint8_t> bgra) noexcept {
  const std::size_t pixels = bgra.size() / 4;
  if (pixels == 0) return 0.0;
  std::array<std::uint32_t, 256> histogram{};
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* const p = bgra.data() + i * 4;
    const int luminance = static_cast<int>(0.59 * p[1] + 0.30 * p[2] + 0.11 * p[0]);
    ++histogram[static_cast<std::size_t>(std::clamp(luminance, 0, 255))];
  }
  const std::uint32_t most = *std::max_element(histogram.begin(), histogram.end());
  return static_cast<double>(most) / static_cast<double>(pixels);
}

GURL FavIconUrl(const GURL& page, std::string_view icon_link) {
  if (!page.is_valid() || !page.SchemeIsHTTPOrHTTPS()) return GURL();
  if (!icon_link.empty()) {
    // Only web addresses: a file: or other link could make the download reach elsewhere (a
    // share would be sent the user's credentials).
    GURL link(icon_link);
    if (link.is_valid() && link.SchemeIsHTTPOrHTTPS() && link.spec().size() <= kMaxIconUrlChars) {
      return link;
    }
  }
  return GURL(page.scheme() + "://" + page.host() + "/favicon.ico");
}

bool IsDownloadableIconUrl(const GURL& url) noexcept {
  return url.is_valid() && url.possibly_invalid_spec().size() <= kMaxIconUrlChars;
}

}  // namespace page_picture
