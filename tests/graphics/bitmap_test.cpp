#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include "art.h"
#include "platform/graphics/system_colors.h"

namespace diascope::platform {
namespace {

using testing::Art;
using testing::FromArt;
using Rows = std::vector<std::string>;

constexpr PixelFormat kFormats[] = {PixelFormat::pf1bit, PixelFormat::pf8bit, PixelFormat::pf24bit,
                                    PixelFormat::pf32bit};

TEST(Bitmap, ResizeKeepsTheSharedTopLeftPartAndClearsTheRest) {
  for (const PixelFormat f : kFormats) {
    // Only black and white appear, because both survive in one-bit and gray pixels. Ten columns
    // end inside the second byte of a one-bit row, so the resize has to clear bits within a byte
    // that is kept.
    Bitmap bm = FromArt({"#..#.#.##.", ".#.#..#.#."}, f);
    bm.resize(13, 3);
    EXPECT_EQ(Art(bm), (Rows{"#..#.#.##.###", ".#.#..#.#.###", "#############"})) << bits_per_pixel(f);
    bm.resize(3, 1);
    EXPECT_EQ(Art(bm), (Rows{"#.."}));
    // Growing again shows zero (black), not what was cut off before.
    bm.resize(5, 2);
    EXPECT_EQ(Art(bm), (Rows{"#..##", "#####"}));
    EXPECT_EQ(bm.stride(), row_stride(5, f));
  }
}

// A bitmap made without clearing its pixels and then written pixel by
// pixel equals a cleared one written the same: the row padding, which no
// pixel write reaches, starts cleared. (Under the sanitizers new memory is
// filled with a non-zero byte, so stale padding would show.)
TEST(Bitmap, UninitializedPixelsWrittenWholeEqualClearedOnes) {
  for (const PixelFormat f : {PixelFormat::pf8bit, PixelFormat::pf24bit, PixelFormat::pf32bit}) {
    Bitmap fresh = Bitmap::uninitialized(5, 3, f);
    Bitmap cleared(5, 3, f);
    EXPECT_EQ(fresh.stride(), cleared.stride());
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        const TColor c = RGB(40 * x, 60 * y, 200);
        fresh.set_pixel(x, y, c);
        cleared.set_pixel(x, y, c);
      }
    EXPECT_EQ(fresh, cleared) << bits_per_pixel(f);
  }
  EXPECT_TRUE(Bitmap::uninitialized(-2, 4).empty());
}

TEST(Bitmap, ConvertKeepsPicturesBetweenTrueColourFormats) {
  Bitmap bm(3, 2, PixelFormat::pf24bit);
  bm.set_pixel(0, 0, RGB(1, 2, 3));
  bm.set_pixel(2, 1, RGB(250, 128, 7));
  Bitmap wide = bm.converted(PixelFormat::pf32bit);
  EXPECT_EQ(wide.format(), PixelFormat::pf32bit);
  EXPECT_EQ(wide.row32(0)[0], 0x00010203u);  // bytes B, G, R, 0
  EXPECT_EQ(wide.pixel(2, 1), RGB(250, 128, 7));
  wide.convert(PixelFormat::pf24bit);
  EXPECT_EQ(wide, bm);
  // The converting copy leaves the original alone.
  EXPECT_EQ(bm.format(), PixelFormat::pf24bit);
}

TEST(Bitmap, ConvertToGrayAndMaskAndBack) {
  Bitmap bm(4, 1, PixelFormat::pf32bit);
  // Gray is the mean of the channels rounded to nearest: 61 / 3 gives 20 and 2 / 3 gives 1, where
  // plain integer division would give 0.
  bm.set_pixel(0, 0, RGB(10, 20, 31));     // mean 20.33 -> 20
  bm.set_pixel(1, 0, RGB(0, 0, 2));        // mean 0.67 -> 1
  // The channel sums here are 383 and 382, on either side of 382.5, which is half of white's 765.
  bm.set_pixel(2, 0, RGB(128, 128, 127));  // nearer to white
  bm.set_pixel(3, 0, RGB(127, 128, 127));  // nearer to black
  const Bitmap gray = bm.converted(PixelFormat::pf8bit);
  EXPECT_EQ(gray.row(0)[0], 20);
  EXPECT_EQ(gray.row(0)[1], 1);
  EXPECT_EQ(gray.pixel(0, 0), RGB(20, 20, 20));
  const Bitmap mask = bm.converted(PixelFormat::pf1bit);
  // The leftmost pixel is the highest bit and white is a set bit, so pixel 2 alone gives 0x80 >> 2
  // = 0x20.
  EXPECT_EQ(mask.row(0)[0], 0x20);
  EXPECT_EQ(mask.pixel(2, 0), clWhite);
  EXPECT_EQ(mask.converted(PixelFormat::pf24bit).pixel(3, 0), clBlack);
}

TEST(Bitmap, PixelAccessInEveryFormat) {
  for (const PixelFormat f : kFormats) {
    // Seventeen columns put the last pixel alone in the third byte of a one-bit row.
    Bitmap bm(17, 3, f);
    bm.set_pixel(16, 2, clWhite);
    bm.set_pixel(17, 2, clWhite);  // outside: ignored
    bm.set_pixel(-1, 0, clWhite);
    EXPECT_EQ(bm.pixel(16, 2), clWhite);
    EXPECT_EQ(bm.pixel(15, 2), clBlack);
    // Reading outside the bitmap gives black.
    EXPECT_EQ(bm.pixel(17, 0), clBlack);
    bm.fill(clWhite);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 17; ++x) ASSERT_EQ(bm.pixel(x, y), clWhite);
    // Filling never spills into row padding: equal pictures compare equal.
    Bitmap other(17, 3, f);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 17; ++x) other.set_pixel(x, y, clWhite);
    EXPECT_EQ(bm, other) << bits_per_pixel(f);
  }
}

TEST(SystemColors, HighByteNamesTheClassicSchemeEntry) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
  EXPECT_EQ(ColorToRGB(clBtnShadow), RGB(128, 128, 128));
  EXPECT_EQ(ColorToRGB(clBtnHighlight), RGB(255, 255, 255));
  EXPECT_EQ(ColorToRGB(cl3DLight), RGB(212, 208, 200));
  EXPECT_EQ(ColorToRGB(clHighlight), RGB(10, 36, 106));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clSystemBit | 200), clBlack);  // no such entry
  EXPECT_EQ(ColorToRGB(RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(ColorToRGB(0x1FFFFFFF), 0xFFFFFFu);  // other high bytes are dropped
  // A TColor keeps red in its lowest byte, a 32-bit pixel keeps blue there, so red and blue swap
  // places. On the way back the unused top byte, 0xAA below, is dropped.
  EXPECT_EQ(color_to_bgrx(RGB(0x11, 0x22, 0x33)), 0x00112233u);
  EXPECT_EQ(bgrx_to_color(0xAA112233u), RGB(0x11, 0x22, 0x33));
}

}  // namespace
}  // namespace diascope::platform
