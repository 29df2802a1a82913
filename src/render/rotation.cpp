#include "render/rotation.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace diascope {

using platform::Bitmap;
using platform::PixelFormat;

namespace {

// Square tiles small enough that the source rows they read and the target
// rows they write stay in the first-level cache together.
constexpr int kTile = 32;

void ensure_24bit(Bitmap& bitmap) {
  if (bitmap.format() != PixelFormat::pf24bit) bitmap.convert(PixelFormat::pf24bit);
}

inline void copy_pixel(uint8_t* d, const uint8_t* s) {
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
}

// Fills `out` (H wide, W high) from `in` (W wide, H high). Clockwise:
// new(x, y) = old(y, H - 1 - x); otherwise new(x, y) = old(W - 1 - y, x).
// The target is walked in tiles; within a tile each target row reads one
// source column, stepping one source row per pixel.
void quarter_turn(const Bitmap& in, Bitmap& out, bool clockwise) {
  const int w = in.width(), h = in.height();  // target: h wide, w high
  const ptrdiff_t stride = static_cast<ptrdiff_t>(in.stride());
  for (int ty = 0; ty < w; ty += kTile) {
    const int ty1 = std::min(ty + kTile, w);
    for (int tx = 0; tx < h; tx += kTile) {
      const int tx1 = std::min(tx + kTile, h);
      for (int y = ty; y < ty1; ++y) {
        uint8_t* d = out.row(y) + 3 * static_cast<ptrdiff_t>(tx);
        if (clockwise) {
          // old(y, h - 1 - x): column y, rows going up as x grows.
          const uint8_t* s = in.row(h - 1 - tx) + 3 * static_cast<ptrdiff_t>(y);
          for (int x = tx; x < tx1; ++x, d += 3, s -= stride) copy_pixel(d, s);
        } else {
          // old(w - 1 - y, x): column w - 1 - y, rows going down as x grows.
          const uint8_t* s = in.row(tx) + 3 * static_cast<ptrdiff_t>(w - 1 - y);
          for (int x = tx; x < tx1; ++x, d += 3, s += stride) copy_pixel(d, s);
        }
      }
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
  Bitmap turned(source.height(), source.width(), PixelFormat::pf24bit);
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
  const Bitmap source = bitmap;
  for (int r = 0; r < h; ++r) {
    const uint8_t* s = source.row(r);
    uint8_t* d = bitmap.row(h - 1 - r) + 3 * static_cast<ptrdiff_t>(w - 1);
    for (int c = 0; c < w; ++c, s += 3, d -= 3) copy_pixel(d, s);
  }
}

}  // namespace diascope
