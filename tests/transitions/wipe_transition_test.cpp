#include "transitions/wipe_transition.h"

#include <gtest/gtest.h>

#include "coded_pictures.h"
#include "common/random.h"
#include "transitions/slide_transition.h"

namespace diascope {
namespace {

using namespace testing;
using platform::Bitmap;
using D = TTEEffectDirection;

TEST(WipeFrames, FrameCounts) {
  EXPECT_EQ(WipeFrameCount(D::tedRight, 800, 600, 64), 864);
  EXPECT_EQ(WipeFrameCount(D::tedDown, 800, 600, 64), 664);
  EXPECT_EQ(WipeFrameCount(D::tedRight, 800, 600, 0), 800);
  EXPECT_EQ(WipeFrameCount(D::tedDownRight, 800, 600, 64), 1400);
  EXPECT_EQ(WipeFrameCount(D::tedDownLeft, 800, 600, 64), 800);
  EXPECT_EQ(WipeFrameCount(D::tedUpLeft, 800, 600, 0), 800);
  EXPECT_EQ(WipeFrameCount(D::tedIn, 800, 600, 64), 400);
  EXPECT_EQ(WipeFrameCount(D::tedOut, 800, 600, 0), 400);
}

TEST(WipeFrames, BandPatternIsFixedAndFadesAwayFromTheEdge) {
  set_rand_seed(12345);
  const Bitmap a = BuildWipeBandPattern(D::tedRight, 800, 600, 64);
  const uint32_t after = rand_seed();
  set_rand_seed(999);
  const Bitmap b = BuildWipeBandPattern(D::tedRight, 800, 600, 64);
  EXPECT_EQ(a, b);
  EXPECT_EQ(rand_seed(), after);  // the generator continues from the fixed seed
  ASSERT_EQ(a.width(), 64);
  ASSERT_EQ(a.height(), 675);
  auto count = [](const Bitmap& p, int c, bool columns) {
    int n = 0;
    const int len = columns ? p.height() : p.width();
    for (int i = 0; i < len; ++i) n += columns ? BitAt(p, c, i) : BitAt(p, i, c);
    return n;
  };
  EXPECT_EQ(count(a, 0, true), 675);  // solid next to the revealed area
  EXPECT_LT(count(a, 63, true), 675 / 10);
  const Bitmap up = BuildWipeBandPattern(D::tedUp, 800, 600, 64);
  ASSERT_EQ(up.width(), 875);
  ASSERT_EQ(up.height(), 64);
  EXPECT_LT(count(up, 0, false), 875 / 20);
  EXPECT_GT(count(up, 63, false), 875 * 9 / 10);
}

TEST(WipeFrames, BandEntersThenRevealsRight) {
  const int w = 800, h = 600, b = 64;
  const auto src = Coded(w, h, kOld), dst = Coded(w, h, kNew);
  const Bitmap pattern = BuildWipeBandPattern(D::tedRight, w, h, b);
  auto work = src;
  int last = 0;
  for (int k = 1; k < b; ++k) {
    const TRect r = DrawWipeBandFrame(work, src, dst, pattern, D::tedRight, b, k, last, k % 75);
    last = k;
    // Only the band has entered: columns 0..k hold the band, the rest is old.
    EXPECT_EQ(r, (TRect{0, 0, k + 1, h}));
    for (int y = 0; y < h; y += 37) {
      for (int x = 0; x <= k; ++x) {
        const bool set = BitAt(pattern, x - (k - b + 1), y + k % 75);
        ASSERT_EQ(At(work, x, y), set ? Code(kNew, x, y) : Code(kOld, x, y)) << k << " " << x << "," << y;
      }
      ASSERT_EQ(At(work, k + 1, y), Code(kOld, k + 1, y));
    }
  }
  // Frame 300 after 63: columns up to the edge 236 are new, the band
  // follows, the rest is old.
  const TRect r = DrawWipeBandFrame(work, src, dst, pattern, D::tedRight, b, 300, 63, 5);
  EXPECT_EQ(r, (TRect{0, 0, 301, h}));
  for (int y = 0; y < h; y += 13) {
    EXPECT_EQ(At(work, 236, y), Code(kNew, 236, y));
    EXPECT_EQ(At(work, 237, y), Code(kNew, 237, y));  // band line 0 is solid
    EXPECT_EQ(At(work, 301, y), Code(kOld, 301, y));
  }
  // The last frame leaves every column new.
  DrawWipeBandFrame(work, src, dst, pattern, D::tedRight, b, w + b - 1, 300, 0);
  EXPECT_EQ(work, dst);
}

TEST(WipeFrames, BandedRunsInEveryAxisDirection) {
  // Moving right (down) the edge starts at line -B, moving left (up) at line
  // W + B (H + B); the lines up to the edge are new, the B lines beyond it
  // are the band, read through the pattern at the frame's offset.
  const int w = 50, h = 40, b = 8;
  const auto src = Coded(w, h, kOld), dst = Coded(w, h, kNew);
  struct Case {
    D dir;
    int first_edge;  // the edge's line at frame 0
    int sign;        // how it moves per frame
  } cases[] = {{D::tedRight, -b, 1}, {D::tedLeft, w + b, -1}, {D::tedDown, -b, 1}, {D::tedUp, h + b, -1}};
  for (const Case& c : cases) {
    const bool columns = c.dir == D::tedRight || c.dir == D::tedLeft;
    const int len = columns ? w : h;
    const Bitmap pattern = BuildWipeBandPattern(c.dir, w, h, b);
    const int total = WipeFrameCount(c.dir, w, h, b);
    auto work = src;
    int last = 0;
    for (int k = 1; k < total; k += 1 + k % 3) {
      const int offset = k % 75;
      DrawWipeBandFrame(work, src, dst, pattern, c.dir, b, k, last, offset);
      last = k;
      const int edge = c.first_edge + c.sign * k;
      const int band_low = c.sign > 0 ? edge + 1 : edge - b;
      for (int along = 0; along < len; ++along) {
        const bool revealed = c.sign > 0 ? along <= edge : along >= edge;
        const bool in_band = along >= band_low && along < band_low + b;
        for (int across = 0; across < (columns ? h : w); across += 7) {
          const int x = columns ? along : across, y = columns ? across : along;
          bool is_new = revealed;
          if (in_band) {
            is_new = columns ? BitAt(pattern, along - band_low, across + offset)
                             : BitAt(pattern, across + offset, along - band_low);
          }
          ASSERT_EQ(At(work, x, y), Code(is_new ? kNew : kOld, x, y))
              << static_cast<int>(c.dir) << " frame " << k << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(WipeFrames, BandFramesBeforeTheClosingPicture) {
  // Moving right or down the edge passes the last line at the last frame
  // the effect draws; moving left or up line 0 is still in the band then
  // and only the closing picture makes it new.
  const int w = 50, h = 40, b = 8;
  const auto src = Coded(w, h, kOld), dst = Coded(w, h, kNew);
  for (D dir : {D::tedRight, D::tedDown, D::tedLeft, D::tedUp}) {
    const Bitmap pattern = BuildWipeBandPattern(dir, w, h, b);
    const int total = WipeFrameCount(dir, w, h, b);
    auto work = src;
    const TRect r = DrawWipeBandFrame(work, src, dst, pattern, dir, b, total - 1, 0, 0);
    EXPECT_EQ(r, WholePicture(work)) << static_cast<int>(dir);
    if (dir == D::tedRight || dir == D::tedDown) {
      EXPECT_EQ(work, dst) << static_cast<int>(dir);
    } else {
      EXPECT_NE(work, dst) << static_cast<int>(dir);
    }
    // At frame 1 the band has entered by two lines moving right or down,
    // by one moving left or up.
    work = src;
    const TRect first = DrawWipeBandFrame(work, src, dst, pattern, dir, b, 1, 0, 0);
    const TRect expect[] = {{0, 0, 2, h}, {w - 1, 0, w, h}, {0, 0, w, 2}, {0, h - 1, w, h}};
    const int i = dir == D::tedRight ? 0 : dir == D::tedLeft ? 1 : dir == D::tedDown ? 2 : 3;
    EXPECT_EQ(first, expect[i]) << static_cast<int>(dir);
  }
}

TEST(WipeFrames, WithoutBandOnlyTheUncoveredAreaChanges) {
  const int w = 60, h = 40;
  const auto src = Coded(w, h, kOld), dst = Coded(w, h, kNew);
  const D dirs[] = {D::tedRight,    D::tedLeft,    D::tedDown,   D::tedUp, D::tedDownRight,
                    D::tedDownLeft, D::tedUpRight, D::tedUpLeft, D::tedIn, D::tedOut};
  for (D dir : dirs) {
    const int total = WipeFrameCount(dir, w, h, 0);
    auto canvas = src;
    int last = 0;
    for (int k = 1; k < total; k += 1 + k % 4) {
      DrawWipeFrame(canvas, dst, dir, k, last, total);
      last = k;
      // Every pixel is either still old or already new, at its own place,
      // and the new area is the shape of the direction at this frame.
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          bool is_new;
          switch (dir) {
            case D::tedRight: is_new = x < k; break;
            case D::tedLeft: is_new = x >= w - k; break;
            case D::tedDown: is_new = y < k; break;
            case D::tedUp: is_new = y >= h - k; break;
            case D::tedIn: {
              const TRect r = ShrinkingCentre(w, h, k, total);
              is_new = !(x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom);
              break;
            }
            case D::tedOut: {
              const TRect r = GrowingCentre(w, h, k, total);
              is_new = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
              break;
            }
            default: {
              const int rw = static_cast<int>(RoundedRatio(w, k, total));
              const int rh = static_cast<int>(RoundedRatio(h, k, total));
              const bool from_right = dir == D::tedDownLeft || dir == D::tedUpLeft;
              const bool from_bottom = dir == D::tedUpRight || dir == D::tedUpLeft;
              is_new = (from_right ? x >= w - rw : x < rw) && (from_bottom ? y >= h - rh : y < rh);
            }
          }
          ASSERT_EQ(At(canvas, x, y), Code(is_new ? kNew : kOld, x, y))
              << static_cast<int>(dir) << " frame " << k << " at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace diascope
