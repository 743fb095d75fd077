// Prints what one thumbnail costs: the time to draw a 1024 x 768 page (70 lines of text on white)
// and scale it to the picture, median and extremes of 20, and the picture's bytes on the wire.
// Fails only when no picture is made, never on a time.
#include <ole2.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "gfx/sk_bitmap.h"
#include "hosting_window/page_picture_capture.h"
#include "view_object_double.h"

namespace {

// A page of text lines, drawn with GDI as a document's view would draw itself.
class TextPage final : public ViewObjectDouble {
 private:
  HRESULT Paint(HDC dc, const RECT& page) override {
    ::FillRect(dc, &page, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    for (int line = 0; line < 70; ++line) {
      static constexpr wchar_t kText[] =
          L"A line of a page with text from the left edge to the right, and a link.";
      ::TextOutW(dc, page.left + 8, page.top + 8 + line * 16, kText,
                 static_cast<int>(std::size(kText) - 1));
    }
    return S_OK;
  }
};

}  // namespace

int main() {
  constexpr int kRuns = 20;
  TextPage page;
  std::vector<double> ms;
  std::size_t pixel_bytes = 0;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::optional<SkBitmap> picture = page_picture::CapturePage(&page, nullptr, 1024, 768);
    const auto end = std::chrono::steady_clock::now();
    if (!picture || picture->empty()) {
      std::printf("no picture\n");
      return 1;
    }
    pixel_bytes = picture->pixels.size();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  // On the wire: a 12-byte header blob and the pixel blob, each with its 4-byte length.
  std::printf("thumbnail of a 1024x768 page: median %.2f ms, min %.2f ms, max %.2f ms (%d runs)\n",
              ms[kRuns / 2], ms.front(), ms.back(), kRuns);
  std::printf("picture: 212x132, %zu pixel bytes, %zu bytes as a message parameter\n", pixel_bytes,
              4 + 12 + 4 + pixel_bytes);
  return 0;
}
