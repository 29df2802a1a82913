#include "transitions/slide_transition.h"

#include <gtest/gtest.h>

#include "coded_pictures.h"

namespace diascope {
namespace {

using namespace testing;
using platform::Bitmap;
using D = TTEEffectDirection;

int CodeX(uint32_t c) { return static_cast<int>(c & 0x7FF); }
int CodeY(uint32_t c) { return static_cast<int>((c >> 11) & 0x7FF); }
int CodePicture(uint32_t c) { return static_cast<int>(c >> 22); }

constexpr int kW = 64, kH = 48;

Bitmap Frame(D dir, SlideFlags f, int k, const Bitmap* src_or_null = nullptr) {
  const auto src = Coded(kW, kH, kOld), dst = Coded(kW, kH, kNew);
  auto canvas = src;
  DrawSlideFrame(canvas, src_or_null ? src_or_null : &src, dst, dir, f, k, 0, SlideFrameCount(dir, kW, kH));
  return canvas;
}

TEST(SlideFrames, FrameCounts) {
  EXPECT_EQ(SlideFrameCount(D::tedDown, 800, 600), 600);
  EXPECT_EQ(SlideFrameCount(D::tedRight, 800, 600), 800);
  EXPECT_EQ(SlideFrameCount(D::tedUpLeft, 800, 600), 800);
  EXPECT_EQ(SlideFrameCount(D::tedIn, 800, 600), 400);
}

TEST(SlideFrames, FlagsUnderReversal) {
  const SlideFlags plain = SlideFlagsFor(true, false, false, false);
  EXPECT_FALSE(plain.in);
  EXPECT_TRUE(plain.out);
  EXPECT_FALSE(plain.slide_out);
  const SlideFlags rev = SlideFlagsFor(true, false, false, true);
  EXPECT_TRUE(rev.in);
  EXPECT_FALSE(rev.out);
  EXPECT_TRUE(rev.slide_out);
  EXPECT_EQ(SlideCaseFor(D::tedDown, {true, true, true}), SlideCase::BothElastic);
  EXPECT_EQ(SlideCaseFor(D::tedUpLeft, {true, true, true}), SlideCase::CornerIn);
  EXPECT_EQ(SlideCaseFor(D::tedUpLeft, {false, true, true}), SlideCase::CornerOut);
  EXPECT_EQ(SlideCaseFor(D::tedUpLeft, {false, false, true}), SlideCase::CornerLeave);
  EXPECT_EQ(SlideCaseFor(D::tedUpLeft, {}), SlideCase::CornerEnter);
  EXPECT_EQ(SlideCaseFor(D::tedIn, {true, true, true}), SlideCase::Shrink);
  EXPECT_EQ(SlideCaseFor(D::tedOut, {}), SlideCase::Grow);
}

TEST(SlideFrames, ElasticNewSqueezedIntoGrowingStripOldStays) {
  const int k = 16;
  const auto c = Frame(D::tedRight, SlideFlagsFor(false, true, false, false), k);
  for (int y = 0; y < kH; ++y) {
    int prev = -1;
    for (int x = 0; x < k; ++x) {
      const uint32_t p = At(c, x, y);
      ASSERT_EQ(CodePicture(p), kNew);
      ASSERT_EQ(CodeY(p), y);
      ASSERT_GT(CodeX(p), prev);  // the whole width, in order
      prev = CodeX(p);
    }
    EXPECT_LT(CodeX(At(c, 0, y)), kW / k);
    EXPECT_GE(CodeX(At(c, k - 1, y)), kW - kW / k);
    for (int x = k; x < kW; ++x) ASSERT_EQ(At(c, x, y), Code(kOld, x, y));
  }
}

TEST(SlideFrames, ReversedLeftRunsAsSlideOutToTheRightWithRolesSwapped) {
  // tedLeft reversed: the effective direction is tedRight, ElasticSrc now
  // stretches the incoming picture and the old picture leaves rigidly.
  const int k = 20;
  const auto c = Frame(D::tedRight, SlideFlagsFor(true, false, false, true), k);
  for (int y = 0; y < kH; ++y) {
    for (int x = k; x < kW; ++x) ASSERT_EQ(At(c, x, y), Code(kOld, x - k, y));
    EXPECT_EQ(CodePicture(At(c, 0, y)), kNew);
    EXPECT_GE(CodeX(At(c, k - 1, y)), kW - kW / k);
  }
}

TEST(SlideFrames, RigidAxisCases) {
  const int k = 10;
  const SlideFlags in{}, out{false, false, true};
  struct Case {
    D dir;
    SlideFlags f;
    int nx, ny, ox, oy;  // offsets of new and old content
  } cases[] = {
      {D::tedDown, in, 0, k - kH, 0, 0}, {D::tedUp, in, 0, kH - k, 0, 0}, {D::tedRight, in, k - kW, 0, 0, 0},
      {D::tedLeft, in, kW - k, 0, 0, 0}, {D::tedDown, out, 0, 0, 0, k},   {D::tedUp, out, 0, 0, 0, -k},
      {D::tedRight, out, 0, 0, k, 0},    {D::tedLeft, out, 0, 0, -k, 0},
  };
  for (const auto& c : cases) {
    const auto f = Frame(c.dir, c.f, k);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const bool incoming = c.dir == D::tedDown    ? y < k
                              : c.dir == D::tedUp    ? y >= kH - k
                              : c.dir == D::tedRight ? x < k
                                                     : x >= kW - k;
        const uint32_t want = incoming ? Code(kNew, x - c.nx, y - c.ny) : Code(kOld, x - c.ox, y - c.oy);
        ASSERT_EQ(At(f, x, y), want) << static_cast<int>(c.dir) << " so=" << c.f.slide_out << " " << x << "," << y;
      }
    }
  }
}

TEST(SlideFrames, DiagonalBehaviours) {
  const int total = SlideFrameCount(D::tedDownRight, kW, kH), k = 16;
  const int rw = 16, rh = 12;  // round(64 * 16 / 64), round(48 * 16 / 64)
  // Rigid entry: the corner shows the new picture's bottom-right part.
  auto f = Frame(D::tedDownRight, {}, k);
  EXPECT_EQ(At(f, 0, 0), Code(kNew, kW - rw, kH - rh));
  EXPECT_EQ(At(f, rw - 1, rh - 1), Code(kNew, kW - 1, kH - 1));
  EXPECT_EQ(At(f, rw, 0), Code(kOld, rw, 0));
  EXPECT_EQ(At(f, 0, rh), Code(kOld, 0, rh));
  // Rigid leave: the old picture moved by the corner's size; the new one in place around it.
  f = Frame(D::tedDownRight, {false, false, true}, k);
  EXPECT_EQ(At(f, rw, rh), Code(kOld, 0, 0));
  EXPECT_EQ(At(f, kW - 1, kH - 1), Code(kOld, kW - 1 - rw, kH - 1 - rh));
  EXPECT_EQ(At(f, rw - 1, kH - 1), Code(kNew, rw - 1, kH - 1));
  EXPECT_EQ(At(f, kW - 1, rh - 1), Code(kNew, kW - 1, rh - 1));
  // Elastic in: the whole new picture in the corner.
  f = Frame(D::tedUpLeft, {true, false, false}, k);
  EXPECT_EQ(At(f, kW - rw, kH - rh), Code(kNew, 2, 2));
  EXPECT_EQ(At(f, kW - rw - 1, kH - 1), Code(kOld, kW - rw - 1, kH - 1));
  // Elastic out: the whole old picture in the shrinking opposite corner.
  f = Frame(D::tedUpLeft, {false, true, false}, k);
  EXPECT_EQ(CodePicture(At(f, 0, 0)), kOld);
  EXPECT_EQ(CodePicture(At(f, kW - rw - 1, kH - rh - 1)), kOld);
  EXPECT_GE(CodeX(At(f, kW - rw - 1, 0)), kW - 2);
  EXPECT_EQ(At(f, kW - rw, 0), Code(kNew, kW - rw, 0));
  EXPECT_EQ(At(f, 0, kH - rh), Code(kNew, 0, kH - rh));
  EXPECT_EQ(total, 64);
}

TEST(SlideFrames, CentreCases) {
  const int total = SlideFrameCount(D::tedOut, kW, kH), k = 8;  // total 32
  // tedOut: new picture scaled into a centred 16 x 12 rectangle.
  auto f = Frame(D::tedOut, {}, k);
  const TRect grow = GrowingCentre(kW, kH, k, total);
  EXPECT_EQ(grow, (TRect{24, 18, 40, 30}));
  EXPECT_EQ(At(f, 23, 18), Code(kOld, 23, 18));
  EXPECT_EQ(CodePicture(At(f, 24, 18)), kNew);
  EXPECT_EQ(At(f, 24, 18), Code(kNew, 2, 2));
  // tedIn: old picture scaled into the rectangle inset by 8 and 6.
  f = Frame(D::tedIn, {}, k);
  EXPECT_EQ(ShrinkingCentre(kW, kH, k, total), (TRect{8, 6, 56, 42}));
  EXPECT_EQ(At(f, 7, 6), Code(kNew, 7, 6));
  EXPECT_EQ(At(f, 8, 5), Code(kNew, 8, 5));
  EXPECT_EQ(CodePicture(At(f, 8, 6)), kOld);
  EXPECT_EQ(CodePicture(At(f, 55, 41)), kOld);
  EXPECT_EQ(At(f, 56, 41), Code(kNew, 56, 41));
}

// Drawing a run frame by frame, with uneven steps, ends where drawing the
// last frame at once ends; without the old picture the rigid moves shift
// the canvas to the same result.
TEST(SlideFrames, IncrementalFramesMatchOneShot) {
  const auto src = Coded(kW, kH, kOld), dst = Coded(kW, kH, kNew);
  const D dirs[] = {D::tedRight,    D::tedLeft,    D::tedDown,   D::tedUp, D::tedDownRight,
                    D::tedDownLeft, D::tedUpRight, D::tedUpLeft, D::tedIn, D::tedOut};
  for (D dir : dirs) {
    const int total = SlideFrameCount(dir, kW, kH);
    for (int bits = 0; bits < 8; ++bits) {
      const SlideFlags f{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
      auto step = src, shifted = src;
      int last = 0;
      for (int k : {1, 3, 4, 9, 15, 16, 23, total - 1}) {
        if (k <= last || k >= total) continue;
        DrawSlideFrame(step, &src, dst, dir, f, k, last, total);
        // Without the old picture only the cases that never stretch it can
        // run; they move the canvas's own pixels instead.
        const SlideCase mode = SlideCaseFor(dir, f);
        const bool stretches_old = mode == SlideCase::BothElastic || mode == SlideCase::CornerOut ||
                                   mode == SlideCase::Shrink ||
                                   ((mode == SlideCase::SlideIn || mode == SlideCase::SlideOut) && f.out);
        if (!stretches_old) {
          DrawSlideFrame(shifted, nullptr, dst, dir, f, k, last, total);
          ASSERT_EQ(step, shifted) << static_cast<int>(dir) << " flags " << bits << " frame " << k;
        }
        auto once = src;
        DrawSlideFrame(once, &src, dst, dir, f, k, 0, total);
        ASSERT_EQ(step, once) << static_cast<int>(dir) << " flags " << bits << " frame " << k;
        last = k;
      }
    }
  }
}

}  // namespace
}  // namespace diascope
