// The page's zoom as a factor, for turning a point in the control's window into a point of the
// page: the control's optical zoom percentage when it has one, else the body's style zoom
// ("150%", or a bare factor such as "1.5"), else 1. A zoom that is missing, zero or negative is
// no zoom, so a page cannot make the division fail.
#ifndef TESSEL_EMBEDDING_PAGE_ZOOM_FACTOR_H_
#define TESSEL_EMBEDDING_PAGE_ZOOM_FACTOR_H_

#include <optional>
#include <string_view>

namespace embedding {

// The style zoom text as a factor: "150%" is 1.5, "1.5" is 1.5; nullopt for text with no leading
// number ("normal", "") or a number that is not above zero.
[[nodiscard]] std::optional<double> StyleZoomFactor(std::u16string_view text) noexcept;

// optical_percent: the control's optical zoom, when it answered one. read_style_zoom gives the
// body's style zoom text; it is called only when the optical zoom gives no factor (reading it
// costs calls into the page).
template <class ReadStyleZoom>
[[nodiscard]] double PageZoomFactor(std::optional<long> optical_percent,
                                    ReadStyleZoom&& read_style_zoom) {
  if (optical_percent && *optical_percent > 0) return static_cast<double>(*optical_percent) / 100;
  return StyleZoomFactor(read_style_zoom()).value_or(1.0);
}

}  // namespace embedding

#endif  // TESSEL_EMBEDDING_PAGE_ZOOM_FACTOR_H_
