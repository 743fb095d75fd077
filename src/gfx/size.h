// gfx::Size: a width and a height, never negative (a negative value is stored as 0).
#ifndef TESSEL_GFX_SIZE_H_
#define TESSEL_GFX_SIZE_H_

namespace gfx {

class Size {
 public:
  constexpr Size() noexcept = default;
  // Each extent is clamped on its own: Size(-3, 5) stores width 0 and height 5.
  constexpr Size(int width, int height) noexcept : width_(Clamp(width)), height_(Clamp(height)) {}

  [[nodiscard]] constexpr int width() const noexcept { return width_; }
  [[nodiscard]] constexpr int height() const noexcept { return height_; }
  constexpr void set_width(int width) noexcept { width_ = Clamp(width); }
  constexpr void set_height(int height) noexcept { height_ = Clamp(height); }

  // Because Clamp runs on every write, a negative input also gives an empty size, e.g. Size(10,
  // -1).
  [[nodiscard]] constexpr bool IsEmpty() const noexcept { return width_ == 0 || height_ == 0; }

  // Compares member by member, so Size(-1, 2) equals Size(0, 2).
  friend constexpr bool operator==(const Size&, const Size&) noexcept = default;

 private:
  // Large positive values pass through unchanged.
  static constexpr int Clamp(int extent) noexcept { return extent < 0 ? 0 : extent; }

  int width_ = 0;
  int height_ = 0;
};

}  // namespace gfx

#endif  // TESSEL_GFX_SIZE_H_
