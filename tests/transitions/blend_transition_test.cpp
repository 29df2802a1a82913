/*
 * Checks the arithmetic that turns one picture into another frame by frame, against values worked
 * out by hand or recomputed in the test. The rule for a channel is source + floor((destination -
 * source) * k / 256), with high colour applying it to 5-bit and 6-bit channels. Solid, noisy or
 * coded bitmaps go into one frame function, and the pixels of the working bitmap are read back.
 * The dissolve keeps a single working bitmap through all its frames, because DissolveFrame is not
 * given the old picture and finds it there.
 */
#include "transitions/blend_transition.h"

#include <gtest/gtest.h>

#include <cmath>

#include "coded_pictures.h"
#include "platform/graphics/display_settings.h"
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
    // Traced for 200 to 100 at 64: -100 * 64 / 256 = -25, so 175. From 10 to 11 at 255 the step is
    // 255/256, which floors to 0 and leaves 10.
    int s, d, k, want;
  } cases[] = {{0, 255, 1, 0}, {0, 255, 254, 253}, {255, 0, 1, 254}, {10, 11, 255, 10}, {200, 100, 64, 175}};
  for (const auto& c : cases) {
    const auto a = Filled(5, 1, static_cast<uint32_t>(c.s)), b = Filled(5, 1, static_cast<uint32_t>(c.d));
    Bitmap out = a;
    BlendFrame(out, a, b, c.k);
    EXPECT_EQ(At(out, 4, 0) & 0xFF, static_cast<uint32_t>(c.want)) << c.s << "->" << c.d << " k=" << c.k;
  }
}

// Every routine (widest vector, streaming for huge frames, plain bytes
// without packed integers) gives the rule's bytes.
TEST(BlendFrames, AllRoutinesFollowTheRule) {
  auto noise = [](int w, int h, uint32_t seed) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.row32(y)[x] = (seed = seed * 1664525u + 1013904223u);
    return b;
  };
  struct Size {
    int w, h;
  } sizes[] = {{37, 5}, {2100, 2100}};  // the second is above the streaming size
  for (const auto& size : sizes) {
    const Bitmap src = noise(size.w, size.h, 7), dst = noise(size.w, size.h, 8);
    for (bool packed : {true, false}) {
      platform::ScopedDisplaySettings display(32, packed);
      for (int k : {1, 77, 128, 254}) {
        // Not a copy of src, so the bytes checked have to come from this one call.
        Bitmap work(size.w, size.h);
        BlendFrame(work, src, dst, k);
        for (int y = 0; y < size.h; y += size.h / 5 + 1) {
          for (int i = 0; i < size.w * 4; ++i) {
            const int s = src.row(y)[i], d = dst.row(y)[i];
            // The floor matters when a channel falls: a step of -1/256 must give -1, while integer
            // division would give 0.
            const int want = s + static_cast<int>(std::floor((d - s) * k / 256.0));
            ASSERT_EQ(work.row(y)[i], want) << size.w << " packed " << packed << " k " << k << " byte " << i;
          }
        }
      }
    }
  }
}

TEST(BlendFrames, HighColourBlendsOnFiveAndSixBitChannels) {
  const auto src = Filled(4, 2, 0x00000000), dst = Filled(4, 2, 0x00FFFFFF);
  Bitmap work = src;
  BlendFrame16(work, src, dst, 16, 16);  // half way
  // 5-bit 31 * 128 / 256 = 15 -> 0x7B; 6-bit 63 * 128 / 256 = 31 -> 0x7D.
  EXPECT_EQ(At(work, 0, 0), 0x007B7D7Bu);
  // At 15 bits green has five bits as well, so all three channels read 0x7B.
  BlendFrame16(work, src, dst, 16, 15);
  EXPECT_EQ(At(work, 3, 1), 0x007B7B7Bu);
  // Falling by 1/32: floor takes 5-bit 31 to 30 and 6-bit 63 to 61.
  BlendFrame16(work, dst, src, 1, 16);
  // 30 widens to 240 + 7 and 61 to 244 + 3, both 247 or 0xF7, which is why the channels agree.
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
        // The place in a repeating 8 by 8 tile gives the frame at which a pixel turns new, and it
        // stays new from then on.
        const bool is_new = kDitherOrder[y % 8][x % 8] <= k;
        ASSERT_EQ(At(work, x, y), Code(is_new ? kNew : kOld, x, y)) << k << " " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace diascope
