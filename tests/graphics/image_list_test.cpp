#include "platform/graphics/image_list.h"

#include <gtest/gtest.h>

namespace diascope::platform {
namespace {

Bitmap Solid(int w, int h, uint32_t rgb, PixelFormat f = PixelFormat::pf32bit) {
  Bitmap b(w, h, f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (f == PixelFormat::pf32bit) {
        b.row32(y)[x] = rgb;
      } else {
        uint8_t* p = b.row(y) + 3 * x;
        p[0] = static_cast<uint8_t>(rgb), p[1] = static_cast<uint8_t>(rgb >> 8), p[2] = static_cast<uint8_t>(rgb >> 16);
      }
    }
  return b;
}

TEST(ImageList, AddsFixedSizeCopiesAndGrowsInSteps) {
  ImageList list(60, 60, 64);
  for (int i = 0; i < 70; ++i) EXPECT_EQ(list.Add(Solid(60, 60, static_cast<uint32_t>(i))), i);
  EXPECT_EQ(list.Count(), 70);
  EXPECT_EQ(list.Capacity(), 128u);
  EXPECT_EQ(list.Image(69)->row32(59)[59], 69u);
  EXPECT_EQ(list.Image(70), nullptr);
  EXPECT_EQ(list.Image(-1), nullptr);
}

// A show file can hold a hundred thousand tiny thumbnails. The list grows
// in whole steps, but by at least half its count at a time, so that it is
// moved a few dozen times in all rather than once per step.
TEST(ImageList, ManyImagesMoveTheListOnlyAFewTimes) {
  ImageList list(60, 60, 64);
  const Bitmap tiny = Solid(1, 1, 0x123456);
  int moves = 0;
  size_t capacity = list.Capacity();
  for (int i = 0; i < 100000; ++i) {
    ASSERT_EQ(list.Add(tiny), i);
    if (list.Capacity() != capacity) ++moves, capacity = list.Capacity();
    EXPECT_EQ(list.Capacity() % 64, 0u);
  }
  EXPECT_LT(moves, 40);
  EXPECT_EQ(list.Image(99999)->row32(0)[0], 0x123456u);
}

TEST(ImageList, OtherSizesAreCroppedOrPaddedWithBlack) {
  ImageList list(60, 60, 64);
  list.Add(Solid(10, 80, 0xABCDEF, PixelFormat::pf24bit));
  EXPECT_EQ(list.Image(0)->width(), 10);  // only the covered part is kept
  EXPECT_EQ(list.Image(0)->height(), 60);
  Bitmap img(60, 60);
  for (int x = 0; x < 60; ++x) img.row32(0)[x] = 0x555555;
  ASSERT_TRUE(list.Draw(0, img, 0, 0));
  EXPECT_EQ(img.row32(59)[9], 0xABCDEFu);
  EXPECT_EQ(img.row32(0)[10], 0u);
}

TEST(ImageList, CapacityLimitMakesAddFail) {
  ImageList list(60, 60, 64);
  list.SetCapacityLimit(2);
  EXPECT_EQ(list.Add(Bitmap(60, 60)), 0);
  EXPECT_EQ(list.Add(Bitmap(60, 60)), 1);
  EXPECT_EQ(list.Add(Bitmap(60, 60)), -1);
  EXPECT_EQ(list.Count(), 2);
}

TEST(ImageList, DrawClipsAndReplaceMovesImages) {
  ImageList list(4, 4, 1);
  list.Add(Solid(4, 4, 0x010203));
  Bitmap dst(3, 3, PixelFormat::pf24bit);
  EXPECT_TRUE(list.Draw(0, dst, 1, -1));
  EXPECT_EQ(dst.row(0)[0], 0);             // (0,0) lies left of the drawn image
  EXPECT_EQ(dst.row(2)[3 * 2 + 2], 0x01);  // red byte of (2,2)
  EXPECT_FALSE(list.Draw(1, dst, 0, 0));

  ImageList other(4, 4, 128);
  other.Add(Solid(4, 4, 7));
  other.Add(Solid(4, 4, 8));
  list.SetCapacityLimit(5);
  list.ReplaceImages(other);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(other.Count(), 0);
  EXPECT_EQ(list.Image(1)->row32(0)[0], 8u);
  EXPECT_EQ(list.CapacityLimit(), 5u);
}

}  // namespace
}  // namespace diascope::platform
