/*
 * Checks the push drawing functions directly on bitmaps, with no effect object or control
 * involved. The canvas carries state from call to call: it starts as the old picture, and each
 * frame is drawn over the one before. Given a null source, DrawPushFrame shifts what the canvas
 * already shows, so its last argument must be the distance from the previously drawn frame.
 */
#include "transitions/push_transition.h"

#include <gtest/gtest.h>

#include "coded_pictures.h"

namespace diascope {
namespace {

using namespace testing;
using D = TTEEffectDirection;

TEST(PushFrames, DownOn800x600AtFrame150) {
  const auto src = Coded(800, 600, kOld), dst = Coded(800, 600, kNew);
  EXPECT_EQ(PushFrameCount(D::tedDown, 800, 600), 600);
  EXPECT_EQ(PushFrameCount(D::tedLeft, 800, 600), 800);
  auto canvas = src;
  DrawPushFrame(canvas, &src, dst, D::tedDown, 150, 150);
  for (int x : {0, 399, 799}) {
    for (int y = 0; y < 150; ++y) ASSERT_EQ(At(canvas, x, y), Code(kNew, x, 450 + y)) << x << "," << y;
    for (int y = 150; y < 600; ++y) ASSERT_EQ(At(canvas, x, y), Code(kOld, x, y - 150)) << x << "," << y;
  }
}

TEST(PushFrames, EachDirectionPlacesBothPictures) {
  const int w = 40, h = 30, k = 7;
  const auto src = Coded(w, h, kOld), dst = Coded(w, h, kNew);
  struct Case {
    D dir;
    // Going down with k = 7 and h = 30, new row 0 lands at -23, so canvas row 0 shows new row 23.
    int nx, ny;  // where new pixel (0, 0) lands
    int ox, oy;  // where old pixel (0, 0) lands
  } cases[] = {
      {D::tedDown, 0, k - h, 0, k},
      {D::tedUp, 0, h - k, 0, -k},
      {D::tedRight, k - w, 0, k, 0},
      {D::tedLeft, w - k, 0, -k, 0},
  };
  for (const auto& c : cases) {
    auto canvas = src;
    DrawPushFrame(canvas, &src, dst, c.dir, k, k);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int nx = x - c.nx, ny = y - c.ny, ox = x - c.ox, oy = y - c.oy;
        const bool from_new = nx >= 0 && nx < w && ny >= 0 && ny < h;
        // What the new picture doesn't cover must be old picture, since the two always meet
        // without a gap.
        const uint32_t want = from_new ? Code(kNew, nx, ny) : Code(kOld, ox, oy);
        ASSERT_EQ(At(canvas, x, y), want) << static_cast<int>(c.dir) << " " << x << "," << y;
      }
    }
  }
}

TEST(PushFrames, ShiftingTheCanvasGivesTheSamePictures) {
  const int w = 37, h = 23;
  const auto src = Coded(w, h, kOld), dst = Coded(w, h, kNew);
  for (D dir : {D::tedDown, D::tedUp, D::tedRight, D::tedLeft}) {
    const int total = PushFrameCount(dir, w, h);
    auto drawn = src, shifted = src;
    int last = 0;
    // Uneven steps, with a jump to the last frame, make the shift cover several distances.
    for (int k : {1, 2, 5, 6, 11, 19, total - 1}) {
      if (k >= total) break;
      DrawPushFrame(drawn, &src, dst, dir, k, k - last);
      DrawPushFrame(shifted, nullptr, dst, dir, k, k - last);
      ASSERT_EQ(drawn, shifted) << static_cast<int>(dir) << " frame " << k;
      last = k;
    }
  }
}

}  // namespace
}  // namespace diascope
