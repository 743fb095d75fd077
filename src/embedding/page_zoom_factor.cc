/*
 * Parses a zoom value by hand: leading spaces, an optional sign, digits with an optional fraction,
 * then an optional "%" after spaces, which divides by 100.
 */
#include "embedding/page_zoom_factor.h"

#include <cmath>

namespace embedding {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

std::optional<double> StyleZoomFactor(std::u16string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  // The sign is read so that "-50%" is rejected as negative instead of having no number; "+1.5" is
  // accepted.
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  double value = 0;
  bool any_digit = false;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    any_digit = true;
    value = value * 10 + (text[i] - u'0');
  }
  if (i < text.size() && text[i] == u'.') {
    double scale = 0.1;
    for (++i; i < text.size() && IsDigit(text[i]); ++i, scale /= 10) {
      any_digit = true;
      value += (text[i] - u'0') * scale;
    }
  }
  // ".5" and "2." both parse, since digits on either side of the dot count; "0%" and digit runs
  // that overflow to infinity give nullopt, and text after the number ("1.5x") is ignored.
  if (!any_digit || negative || !std::isfinite(value) || value <= 0) return std::nullopt;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i < text.size() && text[i] == u'%' ? value / 100 : value;
}

}  // namespace embedding
