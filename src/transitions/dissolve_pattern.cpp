/*
 * Turns step tables into one-tile masks and uses those masks to move pixels from one picture into
 * another. CellsOfSteps picks the cells due in a range of steps, ClearCells records them in a
 * 1-bit pattern and CopyCells copies the matching pixels. In a mask bit x stands for column x,
 * while the pattern's own bit layout is reached through SetBit and BitAt.
 */
#include "transitions/dissolve_pattern.h"

#include <cstring>

#include "transitions/pixel_ops.h"

namespace diascope {

using platform::Bitmap;

// Each of 1..64 occurs once, so running through the steps clears each cell exactly once. Steps 1
// to 4 fall at (x, y) = (4, 4), (0, 0), (4, 0) and (0, 4), which spreads the early pixels evenly.
const std::array<std::array<uint8_t, 8>, 8> kDitherOrder{{
    {2, 34, 10, 42, 3, 35, 11, 43},
    {54, 30, 62, 22, 55, 31, 63, 23},
    {14, 46, 6, 38, 15, 47, 7, 39},
    {58, 18, 50, 26, 59, 19, 51, 27},
    {4, 36, 12, 44, 1, 33, 9, 41},
    {56, 32, 64, 24, 53, 29, 61, 21},
    {16, 48, 8, 40, 13, 45, 5, 37},
    {60, 20, 52, 28, 57, 17, 49, 25},
}};

const std::array<std::array<uint8_t, 8>, 8> kSpiralOrder{{
    {64, 37, 38, 39, 40, 41, 42, 43},
    {63, 36, 17, 18, 19, 20, 21, 44},
    {62, 35, 16, 5, 6, 7, 22, 45},
    {61, 34, 15, 4, 1, 8, 23, 46},
    {60, 33, 14, 3, 2, 9, 24, 47},
    {59, 32, 13, 12, 11, 10, 25, 48},
    {58, 31, 30, 29, 28, 27, 26, 49},
    {57, 56, 55, 54, 53, 52, 51, 50},
}};

TileCells CellsOfSteps(const std::array<std::array<uint8_t, 8>, 8>& order, int from, int to) {
  TileCells cells{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int step = order[y][x];
      // Both ends count: from = to picks one cell, from > to none.
      if (step >= from && step <= to) cells[y] |= static_cast<uint8_t>(1u << x);
    }
  }
  return cells;
}

Bitmap NewDissolvePattern() {
  Bitmap pattern(8, 8, platform::PixelFormat::pf1bit);
  for (int y = 0; y < 8; ++y) pattern.row(y)[0] = 0xFF;
  return pattern;
}

void ClearCells(Bitmap& pattern, const TileCells& cells) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (cells[y] & (1u << x)) SetBit(pattern, x, y, false);
    }
  }
}

TileCells ClearedCells(const Bitmap& pattern) {
  TileCells cells{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (!BitAt(pattern, x, y)) cells[y] |= static_cast<uint8_t>(1u << x);
    }
  }
  return cells;
}

void CopyCells(Bitmap& work, const Bitmap& dst, const TileCells& cells, RowPool* pool) {
  const int w = work.width(), h = work.height();
  ForRowBands(
      pool, h,
      [&](int first, int last) {
        for (int y = first; y < last; ++y) {
          // y counts from the top of the picture, not of the band, so the tiling stays aligned
          // however the rows are shared out.
          const unsigned bits = cells[static_cast<size_t>(y & 7)];
          if (!bits) continue;
          uint32_t* out = work.row32(y);
          const uint32_t* in = dst.row32(y);
          if (bits == 0xFF) {
            std::memcpy(out, in, static_cast<size_t>(w) * 4);
          } else if (__builtin_popcount(bits) <= 2) {
            // A cell or two of each tile: write just those pixels.
            for (unsigned b = bits; b; b &= b - 1)
              for (int x = __builtin_ctz(b); x < w; x += 8) out[x] = in[x];
          } else {
            // One select mask per column of the tile, so the row loop is a
            // plain blend of two rows that the compiler can vectorise.
            uint32_t lane[8];
            for (int x = 0; x < 8; ++x) lane[x] = (bits >> x) & 1 ? 0xFFFFFFFFu : 0u;
            int x = 0;
            for (; x + 8 <= w; x += 8) {
              for (int i = 0; i < 8; ++i) out[x + i] = (in[x + i] & lane[i]) | (out[x + i] & ~lane[i]);
            }
            // x is a multiple of 8 on entry, so the lanes stay in phase: with w = 19 the last
            // three pixels use lanes 0 to 2.
            for (; x < w; ++x) out[x] = (in[x] & lane[x & 7]) | (out[x] & ~lane[x & 7]);
          }
        }
      },
      RowsABand(w));
}

}  // namespace diascope
