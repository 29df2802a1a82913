/*
 * Checks the 8 x 8 cell patterns by which the fuse effect replaces a picture, first as tables and
 * then on pixels. A style and a step yield eight row masks, and over all steps of a style these
 * must name each of the 64 cells exactly once, or pixels would stay old or be copied twice. The
 * last test repeats one mask over a picture of several tiles.
 */
#include "transitions/fuse_transition.h"

#include <gtest/gtest.h>

#include <set>

#include "coded_pictures.h"

namespace diascope {
namespace {

using namespace testing;
using platform::Bitmap;

TEST(FusePatterns, OrdersArePermutationsOfTheSteps) {
  for (const auto* order : {&kDitherOrder, &kSpiralOrder}) {
    std::set<int> steps;
    for (const auto& row : *order)
      for (int s : row) steps.insert(s);
    // A repeated step would make the set smaller, so 64 different values from 1 to 64 prove a
    // permutation.
    EXPECT_EQ(steps.size(), 64u);
    EXPECT_EQ(*steps.begin(), 1);
    EXPECT_EQ(*steps.rbegin(), 64);
  }
}

TEST(FusePatterns, EveryStyleClearsEachCellExactlyOnce) {
  for (int style = 1; style <= kFuseStyleCount; ++style) {
    int seen[8][8] = {};
    for (int i = 1; i <= FuseFrameCount(style); ++i) {
      const TileCells cells = FuseStepCells(style, i);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) seen[y][x] += (cells[y] >> x) & 1;
    }
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(seen[y][x], 1) << "style " << style << " cell " << x << "," << y;
  }
}

TEST(FusePatterns, StylesTable) {
  EXPECT_EQ(FuseFrameCount(1), 64);
  EXPECT_EQ(FuseFrameCount(8), 64);
  EXPECT_EQ(FuseFrameCount(9), 64);
  for (int s : {2, 3, 4, 5, 6, 7, 10, 11, 12, 13}) EXPECT_EQ(FuseFrameCount(s), 8) << s;
  EXPECT_EQ(FuseReversedStyle(1), 1);
  EXPECT_EQ(FuseReversedStyle(2), 3);
  EXPECT_EQ(FuseReversedStyle(3), 2);
  EXPECT_EQ(FuseReversedStyle(12), 13);
  EXPECT_EQ(FuseReversedStyle(13), 12);
  const TileCells none{};
  struct Case {
    int style, step;
    // One byte per row, with bit 0 as the leftmost column. Style 8 step 1 has 0x10 in row 3, which
    // is cell (4, 3), and style 4 step 2 has 2 in every row, which is column 1.
    TileCells cells;
  } cases[] = {
      {2, 1, {0xFF, 0, 0, 0, 0, 0, 0, 0}},
      {3, 1, {0, 0, 0, 0, 0, 0, 0, 0xFF}},
      {4, 2, {2, 2, 2, 2, 2, 2, 2, 2}},
      {5, 1, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
      {6, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
      {6, 3, {4, 4, 7, 0, 0, 0, 0, 0}},
      {7, 8, {1, 0, 0, 0, 0, 0, 0, 0}},
      {8, 1, {0, 0, 0, 0x10, 0, 0, 0, 0}},
      {9, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
      {1, 1, {0, 0, 0, 0, 0x10, 0, 0, 0}},
      // (x - y) mod 8 = 1: the diagonal just right of the main one.
      {10, 1, {0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01}},
      {11, 8, {0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01}},
      // (x + y) mod 8 = 0.
      {12, 1, {0x01, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02}},
      {13, 8, {0x01, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02}},
  };
  for (const auto& c : cases) EXPECT_EQ(FuseStepCells(c.style, c.step), c.cells) << c.style << "/" << c.step;
  // Style 0 lies below the first style and yields no cells.
  EXPECT_EQ(FuseStepCells(0, 1), none);
}

TEST(FusePatterns, Style8Frame1ShowsCell4_3OfEveryTile) {
  const int w = 24, h = 16;
  const auto dst = Coded(w, h, kNew);
  Bitmap work = Coded(w, h, kOld);
  CopyCells(work, dst, FuseStepCells(8, 1));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(At(work, x, y), Code(x % 8 == 4 && y % 8 == 3 ? kNew : kOld, x, y)) << x << "," << y;
}

}  // namespace
}  // namespace diascope
