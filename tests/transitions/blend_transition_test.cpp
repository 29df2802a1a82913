#include "transitions/blend_transition.h"

#include <gtest/gtest.h>

#include "coded_pictures.h"
#include "transitions/dissolve_pattern.h"

namespace diascope {
namespace {

using namespace testing;
using platform::Bitmap;

TEST(BlendFrames, FrameCountsByDisplay) {
  EXPECT_EQ(BlendFrameCount(32), 255);
  EXPECT_EQ(BlendFrameCount(24), 255);
  EXPECT_EQ(BlendFrameCount(16), 32);
  EXPECT_EQ(BlendFrameCount(15), 32);
  EXPECT_EQ(BlendFrameCount(8), 64);
  EXPECT_EQ(BlendFrameCount(4), 64);
}

TEST(BlendFrames, TrueColourChannelsAtFrame128) {
  // Odd sizes so both the vector body and the tail are used.
  const int w = 37, h = 3;
  const auto src = Filled(w, h, 0x00FF0010), dst = Filled(w, h, 0x0000FFF0);
  Bitmap work = src;
  BlendFrame(work, src, dst, 128);
  // 0 -> 255 reads 127; 255 -> 0 reads 127 (floor of -127.5 is -128); 16 -> 240 reads 128.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(At(work, x, y), 0x007F7F80u) << x;
  struct Case {
    int s, d, k, want;
  } cases[] = {{0, 255, 1, 0}, {0, 255, 254, 253}, {255, 0, 1, 254}, {10, 11, 255, 10}, {200, 100, 64, 175}};
  for (const auto& c : cases) {
    const auto a = Filled(5, 1, static_cast<uint32_t>(c.s)), b = Filled(5, 1, static_cast<uint32_t>(c.d));
    Bitmap out = a;
    BlendFrame(out, a, b, c.k);
    EXPECT_EQ(At(out, 4, 0) & 0xFF, static_cast<uint32_t>(c.want)) << c.s << "->" << c.d << " k=" << c.k;
  }
}

TEST(BlendFrames, HighColourBlendsOnFiveAndSixBitChannels) {
  const auto src = Filled(4, 2, 0x00000000), dst = Filled(4, 2, 0x00FFFFFF);
  Bitmap work = src;
  BlendFrame16(work, src, dst, 16, 16);  // half way
  // 5-bit 31 * 128 / 256 = 15 -> 0x7B; 6-bit 63 * 128 / 256 = 31 -> 0x7D.
  EXPECT_EQ(At(work, 0, 0), 0x007B7D7Bu);
  BlendFrame16(work, src, dst, 16, 15);
  EXPECT_EQ(At(work, 3, 1), 0x007B7B7Bu);
  // Falling by 1/32: floor takes 5-bit 31 to 30 and 6-bit 63 to 61.
  BlendFrame16(work, dst, src, 1, 16);
  EXPECT_EQ(At(work, 0, 0), 0x00F7F7F7u);
}

TEST(BlendFrames, EqualWords) {
  auto a = Filled(10, 10, 1), b = Filled(10, 10, 1);
  EXPECT_EQ(EqualWordPercentage(a, b), 100);
  for (int x = 0; x < 10; ++x) b.row32(0)[x] = 2;
  EXPECT_EQ(EqualWordPercentage(a, b), 90);
}

TEST(BlendFrames, OrderedDissolveInSixtyFourSteps) {
  const int w = 19, h = 17;
  const auto src = Coded(w, h, kOld), dst = Coded(w, h, kNew);
  Bitmap work = src, pattern = NewDissolvePattern();
  for (int k = 1; k <= 64; ++k) {
    DissolveFrame(work, dst, pattern, k);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool is_new = kDitherOrder[y % 8][x % 8] <= k;
        ASSERT_EQ(At(work, x, y), Code(is_new ? kNew : kOld, x, y)) << k << " " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace diascope
