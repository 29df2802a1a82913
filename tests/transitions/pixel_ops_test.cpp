#include "transitions/pixel_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/row_pool.h"
#include "transitions/dissolve_pattern.h"

namespace diascope {
namespace {

using platform::Bitmap;

Bitmap Numbered(int w, int h, uint32_t salt) {
  Bitmap b(w, h, platform::PixelFormat::pf32bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.row32(y)[x] = (static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x)) ^ salt;
  return b;
}

// Each target pixel the source pixel under its centre, as StretchPixels
// promises, one pixel at a time.
void PlainStretch(Bitmap& to, const TRect& d, const Bitmap& from, const TRect& s) {
  for (int y = std::max(d.Top, 0); y < std::min(d.Bottom, to.height()); ++y)
    for (int x = std::max(d.Left, 0); x < std::min(d.Right, to.width()); ++x) {
      const int64_t i = x - d.Left, j = y - d.Top;
      const int sx = std::clamp(s.Left + static_cast<int>((2 * i + 1) * s.Width() / (2 * int64_t{d.Width()})), 0,
                                from.width() - 1);
      const int sy = std::clamp(s.Top + static_cast<int>((2 * j + 1) * s.Height() / (2 * int64_t{d.Height()})), 0,
                                from.height() - 1);
      to.row32(y)[x] = from.row32(sy)[sx];
    }
}

bool Same(const Bitmap& a, const Bitmap& b) {
  for (int y = 0; y < a.height(); ++y)
    if (!std::equal(a.row32(y), a.row32(y) + a.width(), b.row32(y))) return false;
  return true;
}

TEST(StretchPixels, EverySqueezeAndStretchTakesThePixelUnderEachCentreTable) {
  // Squeezes of every strength (the fast paths take up to 16 and 32 source
  // pixels for 8 target ones), stretches, offsets, and rectangles that run
  // off the picture. The target is tall enough for the pool to cut it into
  // bands.
  const Bitmap from = Numbered(300, 40, 0xA5000000);
  const TRect whole{0, 0, 300, 40};
  constexpr int kH = 700;
  struct Case {
    TRect dst, src;
  } cases[] = {
      {{0, 0, 300, kH}, whole},
      {{0, 0, 299, kH}, whole},
      {{0, 0, 151, kH}, whole},
      {{0, 0, 150, kH}, whole},
      {{0, 0, 149, kH}, whole},
      {{0, 0, 101, 20}, whole},
      {{0, 0, 76, kH}, whole},
      {{0, 0, 75, kH}, whole},
      {{0, 0, 60, kH}, whole},
      {{0, 0, 9, kH}, whole},
      {{0, 0, 1, kH}, whole},
      {{13, 3, 200, 37}, whole},
      {{-50, -5, 250, kH + 5}, whole},
      {{100, 0, 400, kH}, whole},
      {{0, 0, 300, kH}, {280, 0, 300, 40}},
      {{0, 0, 300, kH}, {0, 0, 1, 40}},
      {{0, 0, 37, kH}, {263, 5, 300, 35}},
      {{0, 0, 600, 2 * kH}, whole},
      {{0, 0, 300, 30}, whole},
  };
  RowPool pool(3);
  for (const Case& c : cases)
    for (RowPool* p : {static_cast<RowPool*>(nullptr), &pool}) {
      Bitmap want = Numbered(300, kH, 0x5A), got = Numbered(300, kH, 0x5A);
      PlainStretch(want, c.dst, from, c.src);
      StretchPixels(got, c.dst, from, c.src, p);
      EXPECT_TRUE(Same(want, got)) << "to " << c.dst.Left << "," << c.dst.Top << "," << c.dst.Right << ","
                                   << c.dst.Bottom << " from " << c.src.Left << "," << c.src.Right
                                   << (p ? " on the pool" : "");
    }
}

TEST(ColumnGather, EveryPathTakesEachTargetPixelFromItsColumnTable) {
  // Tables as stretches make them: squeezes around each window's limit (a
  // step of eight target pixels spreading over 8, 16, 32, 64 source pixels
  // and past), stretches, widths off the step size, and tables that run to
  // the row's last pixel, where the vector steps must stop short of the end.
  constexpr int kRow = 700;
  std::vector<uint32_t> row(kRow);
  for (int x = 0; x < kRow; ++x) row[static_cast<size_t>(x)] = 0x9E3779B9u * static_cast<uint32_t>(x + 1);
  struct Case {
    int first, source, targets;  // `targets` columns from `source` pixels starting at `first`
  } cases[] = {
      {0, 700, 700}, {0, 700, 699}, {0, 700, 651}, {0, 700, 350}, {0, 700, 349}, {0, 700, 331}, {0, 700, 175},
      {0, 700, 163}, {0, 700, 88},  {0, 700, 87},  {0, 700, 79},  {0, 700, 43},  {0, 700, 9},   {0, 700, 7},
      {0, 700, 1},   {0, 37, 700},  {0, 350, 701}, {5, 1, 37},    {3, 697, 13},  {690, 10, 21}, {600, 100, 17},
      {650, 50, 23}, {0, 700, 123}, {1, 699, 45},  {692, 8, 8},   {0, 0, 0},
  };
  for (const GatherPath path : {GatherPath::Scalar, GatherPath::Avx2, GatherPath::Avx512}) {
    if (!GatherPathAvailable(path)) continue;
    for (const Case& c : cases) {
      std::vector<int> cols(static_cast<size_t>(c.targets));
      for (int i = 0; i < c.targets; ++i)
        cols[static_cast<size_t>(i)] =
            c.first + static_cast<int>((2 * int64_t{i} + 1) * c.source / (2 * int64_t{c.targets}));
      const ColumnGather gather(cols, kRow, path);
      // One pixel past the end shows a step that wrote too far.
      std::vector<uint32_t> got(cols.size() + 1, 0xDEADBEEF);
      gather.Row(got.data(), row.data());
      for (size_t i = 0; i < cols.size(); ++i)
        ASSERT_EQ(got[i], row[static_cast<size_t>(cols[i])])
            << "path " << static_cast<int>(path) << ", " << c.targets << " from " << c.source << " at " << c.first
            << ", pixel " << i;
      EXPECT_EQ(got.back(), 0xDEADBEEF) << "path " << static_cast<int>(path) << ", " << c.targets << " from "
                                        << c.source << " at " << c.first;
    }
  }
}

TEST(CopyCells, EveryNumberOfCellsATileRowTakesJustThoseCells) {
  const Bitmap dst = Numbered(67, 21, 0x77000000);
  const TileCells patterns[] = {
      {0x01, 0, 0, 0, 0, 0, 0, 0},
      {0x80, 0x80, 0, 0, 0, 0, 0, 0x80},
      {0x11, 0x22, 0x44, 0x88, 0, 0, 0, 0},
      {0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF, 0xFE, 0xAA},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
  };
  const Bitmap before = Numbered(67, 21, 0x11);
  for (const TileCells& cells : patterns) {
    Bitmap got = before;
    CopyCells(got, dst, cells);
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 67; ++x) {
        const bool on = (cells[static_cast<size_t>(y % 8)] >> (x % 8)) & 1;
        const uint32_t want = on ? dst.row32(y)[x] : before.row32(y)[x];
        ASSERT_EQ(got.row32(y)[x], want) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace diascope
