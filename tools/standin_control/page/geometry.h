// Rectangles and points of the stand-in control's page layout, in pixels.
#ifndef TESSEL_TOOLS_STANDIN_CONTROL_PAGE_GEOMETRY_H_
#define TESSEL_TOOLS_STANDIN_CONTROL_PAGE_GEOMETRY_H_

#include <algorithm>

namespace standin::page {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  [[nodiscard]] int Width() const noexcept { return right - left; }
  [[nodiscard]] int Height() const noexcept { return bottom - top; }
  [[nodiscard]] bool IsEmpty() const noexcept { return right <= left || bottom <= top; }
  [[nodiscard]] bool Contains(Point p) const noexcept {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  // The smallest rectangle holding both; an empty operand does not count.
  [[nodiscard]] Rect Union(const Rect& other) const noexcept {
    if (other.IsEmpty()) return *this;
    if (IsEmpty()) return other;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
  }
  [[nodiscard]] Rect Offset(int dx, int dy) const noexcept {
    return {left + dx, top + dy, right + dx, bottom + dy};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace standin::page

#endif  // TESSEL_TOOLS_STANDIN_CONTROL_PAGE_GEOMETRY_H_
