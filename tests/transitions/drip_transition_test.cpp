/*
 * Paints single frames of the drip effect straight into a work picture, with no control or clock,
 * and compares pixels with the codes of the destination pixels they should come from. Settled
 * lines must hold the destination, and one line is smeared over everything else.
 */
#include "transitions/drip_transition.h"

#include <gtest/gtest.h>

#include "coded_pictures.h"

namespace diascope {
namespace {

using namespace testing;
using platform::Bitmap;
using D = TTEEffectDirection;

TEST(DripFrames, LeftOn800x600AtFrame1) {
  const auto dst = Coded(800, 600, kNew);
  Bitmap work = Coded(800, 600, kOld);
  EXPECT_EQ(DripFrameCount(D::tedLeft, 800, 600), 800);
  EXPECT_EQ(DripFrameCount(D::tedUp, 800, 600), 600);
  // Frame 1 settles only column 0, so its pixels fill all 800 columns and the changed rectangle is
  // the whole picture.
  const TRect r = DrawDripFrame(work, dst, D::tedLeft, 1, 0);
  EXPECT_EQ(r, (TRect{0, 0, 800, 600}));
  for (int y = 0; y < 600; y += 7)
    for (int x = 0; x < 800; ++x) ASSERT_EQ(At(work, x, y), Code(kNew, 0, y)) << x << "," << y;
}

TEST(DripFrames, SettledBandAndSmearPerDirection) {
  const int w = 30, h = 20, k = 9, last = 6;
  const auto dst = Coded(w, h, kNew);
  struct Case {
    D dir;
    TRect settled;  // lines settled by frame k
    int line;       // the smeared line: a column or a row of dst
  } cases[] = {
      {D::tedRight, {w - k, 0, w, h}, w - k},
      {D::tedLeft, {0, 0, k, h}, last},
      {D::tedDown, {0, h - k, w, h}, h - k},
      {D::tedUp, {0, 0, w, k}, last},
  };
  for (const auto& c : cases) {
    Bitmap work = Coded(w, h, kOld);
    DrawDripFrame(work, dst, c.dir, last, 0);
    DrawDripFrame(work, dst, c.dir, k, last);
    const bool columns = c.dir == D::tedRight || c.dir == D::tedLeft;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool settled = x >= c.settled.Left && x < c.settled.Right && y >= c.settled.Top && y < c.settled.Bottom;
        const uint32_t want = settled ? Code(kNew, x, y) : columns ? Code(kNew, c.line, y) : Code(kNew, x, c.line);
        ASSERT_EQ(At(work, x, y), want) << static_cast<int>(c.dir) << " " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace diascope
