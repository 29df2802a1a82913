#include "render/rotation.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace diascope {

using platform::Bitmap;
using platform::PixelFormat;

namespace {

// Square tiles small enough that the source rows they read and the target
// rows they write stay in the second-level cache together.
constexpr int kTile = 256;

void ensure_24bit(Bitmap& bitmap) {
  if (bitmap.format() != PixelFormat::pf24bit) bitmap.convert(PixelFormat::pf24bit);
}

inline void copy_pixel(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 3); }

// The same with one four-byte move: the fourth byte read is the next
// pixel's first, and the fourth byte written lands on a target pixel that
// is written afterwards. Only where both bytes exist and belong to this
// bitmap's pixels still to be written.
inline void copy_pixel_wide(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 4); }

// Target rows handled together: they read neighbouring source columns, so
// each source row visited gives a run of 3 * kGroup contiguous bytes.
constexpr int kGroup = 16;

// Target rows y..y+n-1 (n <= kGroup), columns x0..x1-1. Clockwise:
// new(x, y) = old(y, H - 1 - x); otherwise new(x, y) = old(W - 1 - y, x).
template <int N>
void turn_rows(const Bitmap& in, Bitmap& out, bool clockwise, int y, int x0, int x1) {
  const int w = in.width(), h = in.height();
  uint8_t* d[N];
  for (int k = 0; k < N; ++k) d[k] = out.row(y + k) + 3 * static_cast<ptrdiff_t>(x0);
  // Four-byte moves need a source pixel after each one read and a target
  // pixel after each one written: not at the last source column read and
  // not at the last target column.
  const bool wide_source = clockwise ? (y + N < w) : (y > 0);
  const int wide_end = wide_source ? std::min(x1, h - 1) : x0;
  if (clockwise) {
    // Column y + k of source rows going up as x grows.
    int x = x0;
    for (; x < wide_end; ++x) {
      const uint8_t* s = in.row(h - 1 - x) + 3 * static_cast<ptrdiff_t>(y);
      for (int k = 0; k < N; ++k) copy_pixel_wide(d[k] + 3 * static_cast<ptrdiff_t>(x - x0), s + 3 * k);
    }
    for (; x < x1; ++x) {
      const uint8_t* s = in.row(h - 1 - x) + 3 * static_cast<ptrdiff_t>(y);
      for (int k = 0; k < N; ++k) copy_pixel(d[k] + 3 * static_cast<ptrdiff_t>(x - x0), s + 3 * k);
    }
  } else {
    // Column w - 1 - y - k of source rows going down as x grows.
    int x = x0;
    for (; x < wide_end; ++x) {
      const uint8_t* s = in.row(x) + 3 * static_cast<ptrdiff_t>(w - 1 - y);
      for (int k = 0; k < N; ++k) copy_pixel_wide(d[k] + 3 * static_cast<ptrdiff_t>(x - x0), s - 3 * k);
    }
    for (; x < x1; ++x) {
      const uint8_t* s = in.row(x) + 3 * static_cast<ptrdiff_t>(w - 1 - y);
      for (int k = 0; k < N; ++k) copy_pixel(d[k] + 3 * static_cast<ptrdiff_t>(x - x0), s - 3 * k);
    }
  }
}

// Fills `out` (H wide, W high) from `in` (W wide, H high), walking the
// target in tiles so that the source rows a tile reads stay in cache.
void quarter_turn(const Bitmap& in, Bitmap& out, bool clockwise) {
  const int w = in.width(), h = in.height();  // target: h wide, w high
  for (int ty = 0; ty < w; ty += kTile) {
    const int ty1 = std::min(ty + kTile, w);
    for (int tx = 0; tx < h; tx += kTile) {
      const int tx1 = std::min(tx + kTile, h);
      int y = ty;
      for (; y + kGroup <= ty1; y += kGroup) turn_rows<kGroup>(in, out, clockwise, y, tx, tx1);
      for (; y < ty1; ++y) turn_rows<1>(in, out, clockwise, y, tx, tx1);
    }
  }
}

void rotate_quarter(Bitmap& bitmap, bool clockwise) {
  ensure_24bit(bitmap);
  if (bitmap.empty()) {
    bitmap.set_size(bitmap.height(), bitmap.width());
    return;
  }
  const Bitmap source = std::move(bitmap);
  // Every target pixel is written by the turn.
  Bitmap turned = Bitmap::uninitialized(source.height(), source.width(), PixelFormat::pf24bit);
  quarter_turn(source, turned, clockwise);
  bitmap = std::move(turned);
}

}  // namespace

void RotateBitmap90(Bitmap& bitmap) { rotate_quarter(bitmap, true); }

void RotateBitmap270(Bitmap& bitmap) { rotate_quarter(bitmap, false); }

void RotateBitmap180(Bitmap& bitmap) {
  ensure_24bit(bitmap);
  const int w = bitmap.width(), h = bitmap.height();
  if (w <= 0 || h <= 0) return;
  // Row r reversed becomes row h - 1 - r. Rows are swapped in pairs through
  // two row buffers, so the picture is never copied whole.
  const size_t bytes = 3 * static_cast<size_t>(w);
  std::vector<uint8_t> top(bytes), bottom(bytes);
  auto reversed = [w](const uint8_t* s, uint8_t* d) {
    d += 3 * static_cast<ptrdiff_t>(w - 1);
    for (int c = 0; c < w; ++c, s += 3, d -= 3) copy_pixel(d, s);
  };
  for (int r = 0, q = h - 1; r <= q; ++r, --q) {
    reversed(bitmap.row(r), top.data());
    reversed(bitmap.row(q), bottom.data());
    std::memcpy(bitmap.row(q), top.data(), bytes);
    std::memcpy(bitmap.row(r), bottom.data(), bytes);
  }
}

}  // namespace diascope
