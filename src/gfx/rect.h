// gfx::Rect: an integer rectangle (origin and size) in window coordinates. Width and height are
// never negative: a negative value given to the constructor or a setter is stored as 0, which is
// also what a received rectangle with a negative extent becomes.
#ifndef TESSEL_GFX_RECT_H_
#define TESSEL_GFX_RECT_H_

namespace gfx {

class Rect {
 public:
  constexpr Rect() noexcept = default;
  constexpr Rect(int width, int height) noexcept : Rect(0, 0, width, height) {}
  constexpr Rect(int x, int y, int width, int height) noexcept
      : x_(x), y_(y), width_(Clamp(width)), height_(Clamp(height)) {}

  [[nodiscard]] constexpr int x() const noexcept { return x_; }
  [[nodiscard]] constexpr int y() const noexcept { return y_; }
  [[nodiscard]] constexpr int width() const noexcept { return width_; }
  [[nodiscard]] constexpr int height() const noexcept { return height_; }
  constexpr void set_x(int x) noexcept { x_ = x; }
  constexpr void set_y(int y) noexcept { y_ = y; }
  constexpr void set_width(int width) noexcept { width_ = Clamp(width); }
  constexpr void set_height(int height) noexcept { height_ = Clamp(height); }

  [[nodiscard]] constexpr bool IsEmpty() const noexcept { return width_ == 0 || height_ == 0; }

  friend constexpr bool operator==(const Rect&, const Rect&) noexcept = default;

 private:
  static constexpr int Clamp(int extent) noexcept { return extent < 0 ? 0 : extent; }

  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace gfx

#endif  // TESSEL_GFX_RECT_H_
