#include "render/rotation.h"

#include <gtest/gtest.h>

#include "art.h"
#include "common/random.h"

namespace diascope {
namespace {

using platform::Bitmap;
using platform::PixelFormat;
using platform::testing::Art;
using platform::testing::FromArt;
using Rows = std::vector<std::string>;

// A, B, C on top and D, E, F below, as colours the art can tell apart.
const Rows kSixPixels{"rgb", "#.?"};

TEST(Rotation, ThreeByTwoCase) {
  Bitmap bm = FromArt(kSixPixels, PixelFormat::pf24bit);
  RotateBitmap90(bm);
  EXPECT_EQ(Art(bm), (Rows{"#r", ".g", "?b"}));  // D A, E B, F C
  EXPECT_EQ(bm.format(), PixelFormat::pf24bit);

  bm = FromArt(kSixPixels, PixelFormat::pf24bit);
  RotateBitmap270(bm);
  EXPECT_EQ(Art(bm), (Rows{"b?", "g.", "r#"}));  // C F, B E, A D

  bm = FromArt(kSixPixels, PixelFormat::pf24bit);
  RotateBitmap180(bm);
  EXPECT_EQ(Art(bm), (Rows{"?.#", "bgr"}));  // F E D, C B A
}

TEST(Rotation, OneRowAndOneColumn) {
  Bitmap row = FromArt({"rgb#"}, PixelFormat::pf24bit);
  RotateBitmap90(row);
  EXPECT_EQ(Art(row), (Rows{"r", "g", "b", "#"}));
  RotateBitmap90(row);
  EXPECT_EQ(Art(row), (Rows{"#bgr"}));
  Bitmap col = FromArt({"r", "g", "b"}, PixelFormat::pf24bit);
  RotateBitmap270(col);
  EXPECT_EQ(Art(col), (Rows{"rgb"}));
  RotateBitmap180(col);
  EXPECT_EQ(Art(col), (Rows{"bgr"}));
}

Bitmap Noise(int w, int h, uint32_t seed) {
  set_rand_seed(seed);
  Bitmap bm(w, h, PixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) bm.row(y)[x] = static_cast<uint8_t>(random(256));
  return bm;
}

TEST(Rotation, LargePicturesFollowTheMappingAcrossTiles) {
  // Wider and higher than one tile, odd sizes, and sizes whose rows have no
  // padding (so that nothing may be read or written past a row's pixels).
  for (const auto& [sw, sh] : std::vector<std::pair<int, int>>{{301, 267}, {320, 260}, {17, 1}, {1, 300}}) {
    const Bitmap old = Noise(sw, sh, 7);
    const int w = old.width(), h = old.height();
    Bitmap r90 = old, r270 = old, r180 = old;
    RotateBitmap90(r90);
    RotateBitmap270(r270);
    RotateBitmap180(r180);
    ASSERT_EQ(r90.width(), h);
    ASSERT_EQ(r90.height(), w);
    ASSERT_EQ(r270.width(), h);
    ASSERT_EQ(r270.height(), w);
    ASSERT_EQ(r180.width(), w);
    ASSERT_EQ(r180.height(), h);
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < h; ++x) {
        ASSERT_EQ(r90.pixel(x, y), old.pixel(y, h - 1 - x)) << sw << "x" << sh << " at " << x << "," << y;
        ASSERT_EQ(r270.pixel(x, y), old.pixel(w - 1 - y, x)) << sw << "x" << sh << " at " << x << "," << y;
      }
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) ASSERT_EQ(r180.pixel(w - 1 - c, h - 1 - r), old.pixel(c, r));
  }
}

TEST(Rotation, RoundTripsGiveBackTheStartingPixels) {
  const Bitmap start = Noise(45, 38, 11);
  Bitmap bm = start;
  for (int i = 0; i < 4; ++i) RotateBitmap90(bm);
  EXPECT_EQ(bm, start);
  RotateBitmap90(bm);
  RotateBitmap270(bm);
  EXPECT_EQ(bm, start);
  RotateBitmap180(bm);
  RotateBitmap180(bm);
  EXPECT_EQ(bm, start);
  Bitmap twice = start, half = start;
  RotateBitmap90(twice);
  RotateBitmap90(twice);
  RotateBitmap180(half);
  EXPECT_EQ(twice, half);
}

TEST(Rotation, OtherFormatsAreTurnedAsTwentyFourBit) {
  Bitmap bm = FromArt(kSixPixels, PixelFormat::pf32bit);
  RotateBitmap90(bm);
  EXPECT_EQ(bm.format(), PixelFormat::pf24bit);
  EXPECT_EQ(Art(bm), (Rows{"#r", ".g", "?b"}));
  Bitmap empty(0, 5, PixelFormat::pf24bit);
  RotateBitmap90(empty);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace diascope
