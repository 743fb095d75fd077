/*
 * Checks the helpers behind page thumbnails: the part of a page to copy so that it has the
 * thumbnail's shape, the blit rectangle that skips the page border, a score of how uniform the
 * pixels are, and the fav icon address taken from a link or the site default. Pixels builds the
 * BGRA byte buffers that the score reads.
 */
#include "host/page_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace page_picture {
namespace {

struct SourceCase {
  const char* name;
  int width;
  int height;
  // Left, top, right and bottom of the part to copy, or none when the page is too small or has a
  // negative size.
  std::optional<SourceRect> rect;
};

TEST(PagePictureTest, SourceRectHasTheThumbnailShape) {
  // A page wider than the shape keeps its full height: 1600 by 600 keeps 963 columns, centred at
  // (1600 - 963) / 2 = 318. A taller page keeps its full width from the top. Below the thumbnail's
  // size a wide strip starts at the left edge, a side under 3 gives none, and both huge cases are
  // held to 4096 by 2550.
  const SourceCase kCases[] = {
      {"landscape page: the top 637 rows", 1024, 768, SourceRect{0, 0, 1024, 637}},
      {"wide page: a centred strip", 1600, 600, SourceRect{318, 0, 1281, 600}},
      // 212 / 132 is a little above the rounded ratio: one column goes.
      {"exactly the thumbnail", 212, 132, SourceRect{0, 0, 211, 132}},
      {"narrower than the thumbnail, tall: the top", 200, 300, SourceRect{0, 0, 200, 124}},
      {"smaller and wide: from the left edge", 200, 100, SourceRect{0, 0, 160, 100}},
      {"one row short, exact ratio: from the left", 211, 131, SourceRect{0, 0, 210, 131}},
      {"tall as the system allows: the top", 1024, 32767, SourceRect{0, 0, 1024, 637}},
      {"huge wide: bounded, same shape", 30000, 10000, SourceRect{6970, 0, 11066, 2550}},
      {"huge square: bounded", 32767, 32767, SourceRect{0, 0, 4096, 2550}},
      {"3 x 3: still a picture", 3, 3, SourceRect{0, 0, 3, 1}},
      {"no height", 1024, 0, std::nullopt},
      {"2 rows", 1024, 2, std::nullopt},
      {"2 columns", 2, 768, std::nullopt},
      {"negative", -5, 100, std::nullopt},
  };
  for (const SourceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseSourceRect(c.width, c.height), c.rect);
  }
}

TEST(PagePictureTest, BlitSkipsTheBorderAtLeftAndTop) {
  // The source is given as edges and the blit as origin and size, with 2 added to left and top.
  // From {318, 0, 1281, 600} the blit starts at 320, 2 and spans 1281 - 320 = 961 by 600 - 2 =
  // 598.
  EXPECT_EQ(BorderlessSource(SourceRect{0, 0, 1024, 637}), (BlitSource{2, 2, 1022, 635}));
  EXPECT_EQ(BorderlessSource(SourceRect{318, 0, 1281, 600}), (BlitSource{320, 2, 961, 598}));
}

// Each 32-bit value is stored low byte first, so 0xAARRGGBB becomes blue, green, red and alpha
// bytes.
std::vector<std::uint8_t> Pixels(std::initializer_list<std::uint32_t> bgra_values) {
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t v : bgra_values) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  return bytes;
}

TEST(PagePictureTest, BoringScoreIsTheShareOfTheCommonestLuminance) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> pixels;
    double score;
  };
  // With four pixels each one is a quarter of the score; an empty buffer scores 0.
  const Case kCases[] = {
      {"no pixels", {}, 0.0},
      {"one pixel", Pixels({0xFF000000}), 1.0},
      {"uniform white", Pixels({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}), 1.0},
      {"half black", Pixels({0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF808080}), 0.5},
      // Green 10, red 17 and blue 50 all have luminance 5; alpha is ignored.
      {"same luminance, other colours", Pixels({0x00000A00, 0xFF110000, 0xFF000032, 0xFFFFFFFF}),
       0.75},
      {"all different", Pixels({0xFF000000, 0xFF404040, 0xFF808080, 0xFFFFFFFF}), 0.25},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(BoringScore(c.pixels), c.score);
  }
}

TEST(PagePictureTest, FavIconUrlFromLinkOrDefault) {
  struct Case {
    const char* page;
    const char* link;
    const char* icon;  // "" for none
  };
  // A link longer than an address may be; the string outlives the table that points into it.
  const std::string kLongLink = "http://a.test/" + std::string(2100, 'x');
  // An absolute http or https link is kept. Otherwise the result is the page's scheme and host
  // with /favicon.ico, without port or credentials. The long link, 2114 characters, falls back as
  // well.
  const Case kCases[] = {
      {"http://a.test/x/y.html", "http://a.test/i.ico", "http://a.test/i.ico"},
      {"http://a.test/x/y.html", "https://cdn.test/i.png", "https://cdn.test/i.png"},
      {"http://a.test/x/y.html", "", "http://a.test/favicon.ico"},
      // A relative link does not parse by itself.
      {"http://a.test/x/y.html", "/img/i.ico", "http://a.test/favicon.ico"},
      {"http://a.test/x/y.html", "i.ico", "http://a.test/favicon.ico"},
      // Port and credentials of the page are not carried over.
      {"https://u:p@a.test:8443/x", "", "https://a.test/favicon.ico"},
      // Links that would fetch from elsewhere than the web.
      {"http://a.test/", "file://host/share/x.ico", "http://a.test/favicon.ico"},
      {"http://a.test/", "ftp://a.test/x.ico", "http://a.test/favicon.ico"},
      {"http://a.test/", "javascript:alert(1)", "http://a.test/favicon.ico"},
      {"http://a.test/", kLongLink.c_str(), "http://a.test/favicon.ico"},
      // Only web pages have icons.
      {"file:///c:/page.html", "http://a.test/i.ico", ""},
      {"about:blank", "", ""},
      {"", "", ""},
  };
  for (const Case& c : kCases) {
    // The link is cut to 40 characters so the long case does not flood the trace.
    SCOPED_TRACE(std::string(c.page) + " | " + std::string(c.link).substr(0, 40));
    const GURL icon = FavIconUrl(GURL(std::string(c.page)), c.link);
    // An empty expectation means the result must be invalid, not an empty spec.
    if (*c.icon == '\0') {
      EXPECT_FALSE(icon.is_valid());
    } else {
      EXPECT_EQ(icon.spec(), c.icon);
    }
  }
}

TEST(PagePictureTest, DownloadableIconUrls) {
  EXPECT_TRUE(IsDownloadableIconUrl(GURL("http://a.test/favicon.ico")));
  // The prefix is 14 characters, so a 2083-character address passes and a 2084-character one does
  // not.
  EXPECT_TRUE(IsDownloadableIconUrl(GURL("http://a.test/" + std::string(2069, 'x'))));
  EXPECT_FALSE(IsDownloadableIconUrl(GURL("http://a.test/" + std::string(2070, 'x'))));
  EXPECT_FALSE(IsDownloadableIconUrl(GURL()));
}

}  // namespace
}  // namespace page_picture
