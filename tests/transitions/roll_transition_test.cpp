/*
 * Checks the roll's shade table, band width and frame drawing directly on bitmaps. DrawRollFrame
 * updates the picture left by the previous call, so the work bitmap starts as the old picture and
 * each call names the frame drawn last. The mirrored bitmap is prepared by the caller and must
 * match the mode and axis.
 */
#include "transitions/roll_transition.h"

#include <gtest/gtest.h>

#include "coded_pictures.h"

namespace diascope {
namespace {

using namespace testing;
using platform::Bitmap;
using D = TTEEffectDirection;

// Shades rise evenly from -110 to 110 and fall back. Width 11 has one peak and steps of 220 / 5 =
// 44, width 10 has two peaks and steps of 220 / 4 = 55.
TEST(RollFrames, ShadeTable) {
  EXPECT_EQ(RollShadeTable(11), (std::vector<int>{-110, -66, -22, 22, 66, 110, 66, 22, -22, -66, -110}));
  EXPECT_EQ(RollShadeTable(10), (std::vector<int>{-110, -55, 0, 55, 110, 110, 55, 0, -55, -110}));
  EXPECT_EQ(RollShadeTable(1), (std::vector<int>{110}));
  EXPECT_EQ(RollShadeTable(2), (std::vector<int>{-110, 110}));
  EXPECT_EQ(RollShadeTable(3), (std::vector<int>{-110, 110, -110}));
  EXPECT_TRUE(RollShadeTable(0).empty());
  const auto t60 = RollShadeTable(60);
  EXPECT_EQ(t60.front(), -110);
  EXPECT_EQ(t60[29], 110);
  EXPECT_EQ(t60[30], 110);
  EXPECT_EQ(t60.back(), -110);
}

TEST(RollFrames, FrameCountAndBandWidth) {
  EXPECT_EQ(RollFrameCount(D::tedRight, 800, 600), 801);
  EXPECT_EQ(RollFrameCount(D::tedUp, 800, 600), 601);
  // Rolling up, the band is the smaller of Size and the frame number. Unrolling, it is limited by
  // what is left: 800 - 780 = 20.
  EXPECT_EQ(RollBandWidth(false, 60, 10, 801), 10);
  EXPECT_EQ(RollBandWidth(false, 60, 100, 801), 60);
  EXPECT_EQ(RollBandWidth(true, 60, 10, 801), 60);
  EXPECT_EQ(RollBandWidth(true, 60, 780, 801), 20);
}

TEST(RollFrames, RollUpAtFrame10ShowsATenPixelMirroredBand) {
  const int w = 200, h = 50;
  const auto src = Coded(w, h, kOld), dst = Coded(w, h, kNew);
  const Bitmap mirrored = Mirrored(src, true);
  Bitmap work = src;
  for (int k = 1; k <= 10; ++k) DrawRollFrame(work, dst, mirrored, D::tedRight, false, 60, false, k, k - 1);
  for (int y = 0; y < h; y += 7) {
    for (int x = 0; x < 10; ++x) ASSERT_EQ(At(work, x, y), Code(kNew, x, y));
    // The band folds the covered columns back over the edge at column 10, so column 10 shows old
    // column 9 and column 19 shows old column 0.
    for (int t = 0; t < 10; ++t) ASSERT_EQ(At(work, 10 + t, y), Code(kOld, 9 - t, y)) << t;
    for (int x = 20; x < w; ++x) ASSERT_EQ(At(work, x, y), Code(kOld, x, y));
  }
}

TEST(RollFrames, EveryDirectionAndModeEndsOnTheNewPicture) {
  const int w = 40, h = 30, size = 12;
  const auto src = Filled(w, h, 0x00404040), dst = Coded(w, h, kNew);
  for (bool unroll : {false, true}) {
    for (D dir : {D::tedRight, D::tedLeft, D::tedDown, D::tedUp}) {
      // Rolling up shows the back of the old picture, unrolling that of the new one.
      const Bitmap mirrored = Mirrored(unroll ? dst : src, dir == D::tedRight || dir == D::tedLeft);
      const int total = RollFrameCount(dir, w, h);
      Bitmap work = src;
      int last = 0;
      for (int k = 2; k < total; k += 2) {
        const TRect r = DrawRollFrame(work, dst, mirrored, dir, unroll, size, true, k, last);
        EXPECT_FALSE(r.IsEmpty());
        last = k;
      }
      // The totals are 41 and 31, so the loop has already reached the last frame and this call
      // repeats it with no advance.
      DrawRollFrame(work, dst, mirrored, dir, unroll, size, true, total - 1, last);
      EXPECT_EQ(work, dst) << unroll << " " << static_cast<int>(dir);
    }
  }
}

TEST(RollFrames, UnrollMirrorsTheStillRolledPartAboutTheFront) {
  const int w = 50, h = 100, size = 8, k = 40;
  const auto src = Coded(w, h, kOld), dst = Coded(w, h, kNew);
  const Bitmap mirrored = Mirrored(dst, false);
  Bitmap work = src;
  DrawRollFrame(work, dst, mirrored, D::tedDown, true, size, false, k, 0);
  for (int x = 0; x < w; x += 9) {
    for (int y = 0; y < k - size; ++y) ASSERT_EQ(At(work, x, y), Code(kNew, x, y));
    // Row 39 shows new row 40 and row 32 shows new row 47, the part still to be laid down.
    for (int t = 0; t < size; ++t) ASSERT_EQ(At(work, x, k - 1 - t), Code(kNew, x, k + t)) << t;
    for (int y = k; y < h; ++y) ASSERT_EQ(At(work, x, y), Code(kOld, x, y));
  }
}

TEST(RollFrames, ShadingAddsTheTableAcrossTheBand) {
  const int w = 100, h = 10, k = 50;
  const auto src = Filled(w, h, 0x00808080), dst = Filled(w, h, 0x00000000);
  const Bitmap mirrored = Mirrored(src, true);
  Bitmap work = src;
  DrawRollFrame(work, dst, mirrored, D::tedLeft, false, 11, true, k, 0);
  const auto shades = RollShadeTable(11);
  // Rolling up from the right: the band lies just left of column w - k.
  for (int i = 0; i < 11; ++i) {
    // The band covers columns 39 to 49, and its values from 18 to 238 need no clamping.
    const int v = 0x80 + shades[static_cast<size_t>(i)];
    const uint32_t want = static_cast<uint32_t>(v | (v << 8) | (v << 16));
    EXPECT_EQ(At(work, w - k - 11 + i, 3), want) << i;
  }
  EXPECT_EQ(At(work, w - k - 12, 3), 0x00808080u);
  EXPECT_EQ(At(work, w - k, 3), 0u);
}

}  // namespace
}  // namespace diascope
