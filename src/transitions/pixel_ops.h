#pragma once
// Rectangle copies, nearest-pixel stretches and masked copies between
// pictures of the same pixel format, as the moving and blending effects use
// them. Every operation clips to both pictures, so callers may pass areas
// that run off an edge (a band entering or leaving the picture).
#include <cstdint>
#include <span>
#include <vector>

#include "common/row_pool.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/rect.h"

namespace diascope {

using platform::TRect;

// The whole picture as a rectangle.
inline TRect WholePicture(const platform::Bitmap& picture) { return picture.bounds(); }

// Up to four rectangles covering `a` minus `b`; returns how many.
int Subtract(const TRect& a, const TRect& b, TRect out[4]);

// Bytes per pixel of a format with whole-byte pixels (8, 24 or 32 bits).
int BytesPerPixel(const platform::Bitmap& picture);

// From this many bytes a frame (1920 x 1080 up, 32-bit) the two pictures,
// the frame and the screen's copy of it do not stay in the caches together:
// a frame written around the caches is faster, its upload to the screen
// included (measured).
constexpr size_t kStreamingFrameBytes = size_t{6} << 20;

// Copies `from`'s pixels at (sx, sy) onto `to` at (x, y), w by h. `to` and
// `from` may be the same picture: overlapping areas are moved correctly.
void CopyArea(platform::Bitmap& to, int x, int y, const platform::Bitmap& from, int sx, int sy, int w, int h);
// Copies the same rectangle from one picture to the other.
inline void CopyArea(platform::Bitmap& to, const platform::Bitmap& from, const TRect& r) {
  CopyArea(to, r.Left, r.Top, from, r.Left, r.Top, r.Width(), r.Height());
}

// The ways the rows of a horizontal stretch can be gathered: a plain loop,
// and vector steps for processors with AVX2 or with AVX-512 (F and VL).
// Stretches take the best the processor has; each can be asked for by name
// so that the vector ones can be held against the plain loop.
enum class GatherPath : uint8_t { Scalar, Avx2, Avx512 };
bool GatherPathAvailable(GatherPath path);
GatherPath BestGatherPath();

// Gathers rows of 32-bit pixels through a table of source columns: target
// pixel i takes row[cols[i]]. The columns never decrease and lie inside a
// row of `row_width` pixels, as a stretch's do. How the vector steps reach
// their pixels is settled once for the table, so every row then runs
// straight through. A path the processor lacks falls back to the plain loop.
class ColumnGather {
 public:
  ColumnGather(std::vector<int> cols, int row_width, GatherPath path = BestGatherPath());
  void Row(uint32_t* out, const uint32_t* row) const;
  const std::vector<int>& Columns() const { return cols_; }

 private:
  std::vector<int> cols_;
  GatherPath path_;
  // The source pixels, from a step's first column on, that each vector step
  // of eight target pixels picks from; 0 when the columns spread too far for
  // any and the plain loop takes the whole row.
  int window_ = 0;
  // Steps before this target pixel keep their window inside the row; the
  // rest of the row takes the plain loop.
  size_t vector_end_ = 0;
};

// Stretches the `src_rect` part of `from` into `dst_rect` of `to`, each
// target pixel taking the source pixel under its centre. Only the part of
// `dst_rect` inside `to` is written; the mapping is that of the whole rect.
// With a pool, bands of rows are stretched side by side.
void StretchPixels(platform::Bitmap& to, const TRect& dst_rect, const platform::Bitmap& from, const TRect& src_rect,
                   RowPool* pool = nullptr);

// One part of a picture drawn by stretches: the `src_rect` part of `from`
// stretched into `dst_rect`. A rigid copy is the stretch of a rectangle of
// the same size.
struct StretchPart {
  TRect dst_rect;
  const platform::Bitmap* from;
  TRect src_rect;
};
// Draws parts that do not overlap onto `to` (none of them reading `to`) in
// one pass over its rows, each row taking every part that crosses it. The
// pixels are those of one stretch after another; the target is written in
// one sweep, where a pass a part would write short strided pieces of each
// row: for parts side by side (the two pictures of a horizontal slide) the
// sweep measured much faster.
void StretchPixels(platform::Bitmap& to, std::span<const StretchPart> parts, RowPool* pool = nullptr);

// a * n / d rounded to nearest, halves to even (a, n >= 0, d > 0).
int64_t RoundedRatio(int64_t a, int64_t n, int64_t d);

// A copy of `picture` mirrored left to right (`horizontal`) or top to bottom.
platform::Bitmap Mirrored(const platform::Bitmap& picture, bool horizontal);

// Reads pixel (x, y) of a 1-bit picture: true when set.
inline bool BitAt(const platform::Bitmap& mask, int x, int y) { return (mask.row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetBit(platform::Bitmap& mask, int x, int y, bool on) {
  uint8_t& b = mask.row(y)[x >> 3];
  const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
  b = on ? static_cast<uint8_t>(b | bit) : static_cast<uint8_t>(b & ~bit);
}

// Adds a shade to every colour channel of the 32-bit pixels of `r`, clamped
// to 0..255. With `by_column` pixel (x, y) gets shades[x - r.Left], else
// shades[y - r.Top].
void AddShade(platform::Bitmap& picture, const TRect& r, const int* shades, bool by_column);

}  // namespace diascope
