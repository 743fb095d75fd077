// Page pictures drawn through a document's IViewObject and scaled to the thumbnail, and icons
// turned into bitmaps, under the real GDI.
#include "hosting_window/page_picture_capture.h"

#include <gtest/gtest.h>
#include <ole2.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/win/scoped_gdi_object.h"
#include "base/win/scoped_icon.h"
#include "host/page_picture.h"
#include "view_object_double.h"

namespace page_picture {
namespace {

// Blue; in the picture's BGRA bytes it reads 0xFF, 0, 0, 0xFF, which is the only pixel StrayPixels
// accepts.
constexpr COLORREF kInside = RGB(0, 0, 255);
constexpr COLORREF kOutside = RGB(0, 255, 0);

// A document that paints kInside over the part of the page a thumbnail should show (given in
// page coordinates) and kOutside everywhere else.
class PaintedDocument final : public ViewObjectDouble {
 public:
  // inside is in page coordinates, so it can be a ChooseSourceRect result as it stands; a failing
  // result makes Paint draw nothing and return it.
  explicit PaintedDocument(RECT inside, HRESULT result = S_OK) : inside_(inside), result_(result) {}

  // Counts every Paint call, failed ones included, because it is raised before the result is
  // checked.
  int draws = 0;

 private:
  HRESULT Paint(HDC dc, const RECT& page) override {
    ++draws;
    if (FAILED(result_)) return result_;
    const base::win::ScopedGdiObject<HBRUSH> outside(::CreateSolidBrush(kOutside));
    const base::win::ScopedGdiObject<HBRUSH> inside(::CreateSolidBrush(kInside));
    ::FillRect(dc, &page, outside.Get());
    // Draw's bounds need not start at the origin, so the part is moved by the page's corner before
    // it is filled.
    RECT part = inside_;
    ::OffsetRect(&part, page.left, page.top);
    ::FillRect(dc, &part, inside.Get());
    return S_OK;
  }

  RECT inside_;
  HRESULT result_;
};

// Pixels (BGRA) of the picture that are not the inside colour, fully opaque.
int StrayPixels(const SkBitmap& picture) {
  int stray = 0;
  // Steps one 4-byte pixel at a time; i + 3 < size leaves out any trailing bytes short of a whole
  // pixel.
  for (std::size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
    const bool inside = picture.pixels[i] == 0xFF && picture.pixels[i + 1] == 0 &&
                        picture.pixels[i + 2] == 0 && picture.pixels[i + 3] == 0xFF;
    if (!inside) ++stray;
  }
  return stray;
}

// For each window shape the document paints only ChooseSourceRect's part in kInside, so a picture
// with no stray pixel shows that part scaled to the whole thumbnail with no kOutside from beyond
// its edges.
TEST(PagePictureCaptureTest, ShowsExactlyTheChosenPartOfThePage) {
  struct Case {
    const char* name;
    int width;
    int height;
  };
  const Case kCases[] = {
      {"landscape: the top", 1024, 768},
      {"wide: the centred strip", 1600, 600},
      {"narrow: from the left", 200, 100},
      {"tall as a window can be: the top, bounded", 1024, 32000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<SourceRect> part = ChooseSourceRect(c.width, c.height);
    ASSERT_TRUE(part);
    PaintedDocument document(RECT{part->left, part->top, part->right, part->bottom});
    const std::optional<SkBitmap> picture = CapturePage(&document, nullptr, c.width, c.height);
    ASSERT_TRUE(picture);
    // One capture draws the document exactly once.
    EXPECT_EQ(document.draws, 1);
    EXPECT_EQ(picture->config, SkBitmap::kARGB_8888_Config);
    EXPECT_EQ(picture->width, kThumbnailWidth);
    EXPECT_EQ(picture->height, kThumbnailHeight);
    EXPECT_EQ(picture->row_bytes, kThumbnailWidth * 4);
    // Rows hold no padding: 4 bytes a pixel times the thumbnail's width and height.
    ASSERT_EQ(picture->pixels.size(), std::size_t{kThumbnailWidth * kThumbnailHeight * 4});
    EXPECT_EQ(StrayPixels(*picture), 0);
  }
}

// Two failures with two results: a window too small or of zero width gives no picture at all,
// while a failed draw or a null document gives a picture that is present but empty.
TEST(PagePictureCaptureTest, NoPictureOfATinyWindowOrAFailedDraw) {
  PaintedDocument document(RECT{0, 0, 10, 10});
  EXPECT_FALSE(CapturePage(&document, nullptr, 1024, 2));
  EXPECT_FALSE(CapturePage(&document, nullptr, 0, 768));
  // No draw happened for either size, so the size is refused before the document is asked to
  // paint.
  EXPECT_EQ(document.draws, 0);
  PaintedDocument failing(RECT{0, 0, 10, 10}, E_FAIL);
  const std::optional<SkBitmap> picture = CapturePage(&failing, nullptr, 1024, 768);
  ASSERT_TRUE(picture);
  EXPECT_TRUE(picture->empty());
  const std::optional<SkBitmap> no_document = CapturePage(nullptr, nullptr, 1024, 768);
  ASSERT_TRUE(no_document);
  EXPECT_TRUE(no_document->empty());
}

// Red as the DWORD 0x00FF0000 is BGRA bytes 0, 0, 0xFF, 0: colour with zero alpha, so opacity must
// come from the mask alone.
TEST(PagePictureCaptureTest, IconPixelsAreOpaqueWhereTheMaskIsClear) {
  constexpr int kSize = 16;
  // Colour: red everywhere, no alpha. Mask (1 bit a pixel, rows of 2 bytes): the right half set.
  std::vector<std::uint32_t> colour(kSize * kSize, 0x00FF0000);
  const base::win::ScopedBitmap colour_bitmap(::CreateBitmap(kSize, kSize, 1, 32, colour.data()));
  // A 16-pixel mask row is 2 bytes; setting the second byte of each row marks pixels 8 to 15, the
  // right half, as transparent.
  std::vector<std::uint8_t> mask(kSize * 2);
  for (int row = 0; row < kSize; ++row) mask[row * 2 + 1] = 0xFF;
  const base::win::ScopedBitmap mask_bitmap(::CreateBitmap(kSize, kSize, 1, 1, mask.data()));
  ICONINFO info = {};
  info.fIcon = TRUE;
  info.hbmColor = colour_bitmap.Get();
  info.hbmMask = mask_bitmap.Get();
  const base::win::ScopedIcon icon(::CreateIconIndirect(&info));
  ASSERT_TRUE(icon);

  const SkBitmap bitmap = IconToBitmap(icon.Get(), kSize);
  ASSERT_EQ(bitmap.width, kSize);
  ASSERT_EQ(bitmap.height, kSize);
  EXPECT_EQ(bitmap.config, SkBitmap::kARGB_8888_Config);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      // Row-major BGRA: pixel (x, y) starts at byte (y * 16 + x) * 4.
      const std::uint8_t* const p = &bitmap.pixels[(y * kSize + x) * 4];
      if (x < kSize / 2) {
        // Mask clear: the red is kept and alpha made 255.
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 0, 255, 255}));
      } else {
        // Mask set: all four bytes are zero, the red under it dropped.
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 0, 0, 0}));
      }
    }
  }
  // A null icon gives an empty bitmap rather than a failure.
  EXPECT_TRUE(IconToBitmap(nullptr, kSize).empty());
}

}  // namespace
}  // namespace page_picture
