#include "transitions/pixel_ops.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "common/numeric.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace diascope {

using platform::Bitmap;

// The pieces never overlap: the bands above and below take the full width of a, the side pieces
// only the height of the common part. Taking (2, 3, 6, 7) from (0, 0, 10, 10) gives rows 0..2,
// rows 7..9, then columns 0..1 and 6..9 of rows 3..6. The result is 0 when b covers a.
int Subtract(const TRect& a, const TRect& b, TRect out[4]) {
  if (a.IsEmpty()) return 0;
  const TRect c = IntersectRect(a, b);
  if (c.IsEmpty()) {
    out[0] = a;
    return 1;
  }
  int n = 0;
  if (c.Top > a.Top) out[n++] = {a.Left, a.Top, a.Right, c.Top};
  if (c.Bottom < a.Bottom) out[n++] = {a.Left, c.Bottom, a.Right, a.Bottom};
  if (c.Left > a.Left) out[n++] = {a.Left, c.Top, c.Left, c.Bottom};
  if (c.Right < a.Right) out[n++] = {c.Right, c.Top, a.Right, c.Bottom};
  return n;
}

int BytesPerPixel(const Bitmap& picture) { return platform::bits_per_pixel(picture.format()) / 8; }

void CopyArea(Bitmap& to, int x, int y, const Bitmap& from, int sx, int sy, int w, int h) {
  // Clip against the source, then against the target, moving both origins.
  if (sx < 0) {
    x -= sx;
    w += sx;
    sx = 0;
  }
  if (sy < 0) {
    y -= sy;
    h += sy;
    sy = 0;
  }
  // Columns cut off the target must be skipped in the source too: x = -4, sx = 0, w = 10 becomes x
  // = 0, sx = 4, w = 6.
  if (x < 0) {
    sx -= x;
    w += x;
    x = 0;
  }
  if (y < 0) {
    sy -= y;
    h += y;
    y = 0;
  }
  w = std::min({w, from.width() - sx, to.width() - x});
  h = std::min({h, from.height() - sy, to.height() - y});
  if (w <= 0 || h <= 0) return;
  const int bpp = BytesPerPixel(to);
  const size_t bytes = static_cast<size_t>(w) * bpp;
  // A sideways scroll within one picture overlaps inside the row itself, so this needs memmove;
  // the row order chosen below handles vertical overlap.
  auto copy_row = [&](int j) {
    std::memmove(to.row(y + j) + static_cast<size_t>(x) * bpp, from.row(sy + j) + static_cast<size_t>(sx) * bpp, bytes);
  };
  // Within one picture, moving down must start from the bottom row.
  if (&to == &from && y > sy) {
    for (int j = h - 1; j >= 0; --j) copy_row(j);
  } else {
    for (int j = 0; j < h; ++j) copy_row(j);
  }
}

namespace {

void GatherScalar(uint32_t* out, const uint32_t* row, const int* cols, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = row[cols[i]];
}

#if defined(__x86_64__) || defined(__i386__)
// Both vector paths take eight target pixels a step from the `Window`
// source pixels that start at the step's first column: in-register permutes
// and selects, where a gather instruction would load every pixel on its own
// (and is slower than the plain loop here). Every step before `end` has its
// window inside the row; the rest take the plain loop.

template <int Window>
__attribute__((target("avx2"))) void GatherAvx2(uint32_t* out, const uint32_t* row, const int* cols, size_t n,
                                                size_t end) {
  static_assert(Window == 8 || Window == 16 || Window == 32);
  const __m256i seven = _mm256_set1_epi32(7), fifteen = _mm256_set1_epi32(15), twenty_three = _mm256_set1_epi32(23);
  size_t i = 0;
  for (; i < end; i += 8) {
    const int base = cols[i];
    const __m256i idx =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + i)), _mm256_set1_epi32(base));
    const __m256i* at = reinterpret_cast<const __m256i*>(row + base);
    // The permutes use the low three bits of each index.
    __m256i r = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at), idx);
    if constexpr (Window >= 16) {
      const __m256i b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 1), idx);
      r = _mm256_blendv_epi8(r, b, _mm256_cmpgt_epi32(idx, seven));
    }
    if constexpr (Window == 32) {
      const __m256i c = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 2), idx);
      const __m256i d = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 3), idx);
      const __m256i high = _mm256_blendv_epi8(c, d, _mm256_cmpgt_epi32(idx, twenty_three));
      r = _mm256_blendv_epi8(r, high, _mm256_cmpgt_epi32(idx, fifteen));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r);
  }
  GatherScalar(out + i, row, cols + i, n - i);
}

// With AVX-512 one two-table permute picks eight pixels out of sixteen, so
// a squeeze of up to 8:1 stays in registers. The steps stay eight pixels
// wide: sixteen-pixel steps measured slower, each of their loads spanning
// two cache lines, on a processor that splits 512-bit work in two anyway.
template <int Window>
__attribute__((target("avx512f,avx512vl"))) void GatherAvx512(uint32_t* out, const uint32_t* row, const int* cols,
                                                              size_t n, size_t end) {
  static_assert(Window == 8 || Window == 16 || Window == 32 || Window == 64);
  size_t i = 0;
  for (; i < end; i += 8) {
    const int base = cols[i];
    const __m256i idx =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + i)), _mm256_set1_epi32(base));
    const __m256i* at = reinterpret_cast<const __m256i*>(row + base);
    __m256i r;
    if constexpr (Window == 8) {
      r = _mm256_permutexvar_epi32(idx, _mm256_loadu_si256(at));
    } else {
      // Each two-table permute takes the low four bits of each index; bit 4
      // and bit 5 then choose among the sixteen-pixel pairs.
      r = _mm256_permutex2var_epi32(_mm256_loadu_si256(at), idx, _mm256_loadu_si256(at + 1));
      if constexpr (Window >= 32) {
        const __mmask8 second = _mm256_test_epi32_mask(idx, _mm256_set1_epi32(16));
        const __m256i b = _mm256_permutex2var_epi32(_mm256_loadu_si256(at + 2), idx, _mm256_loadu_si256(at + 3));
        r = _mm256_mask_blend_epi32(second, r, b);
        if constexpr (Window == 64) {
          const __m256i c = _mm256_permutex2var_epi32(_mm256_loadu_si256(at + 4), idx, _mm256_loadu_si256(at + 5));
          const __m256i d = _mm256_permutex2var_epi32(_mm256_loadu_si256(at + 6), idx, _mm256_loadu_si256(at + 7));
          const __m256i high = _mm256_mask_blend_epi32(second, c, d);
          r = _mm256_mask_blend_epi32(_mm256_test_epi32_mask(idx, _mm256_set1_epi32(32)), r, high);
        }
      }
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r);
  }
  GatherScalar(out + i, row, cols + i, n - i);
}
#endif

// The widest window a path has, in source pixels.
int WidestWindow(GatherPath path) {
  switch (path) {
    case GatherPath::Scalar: return 0;
    case GatherPath::Avx2: return 32;
    case GatherPath::Avx512: return 64;
  }
  return 0;
}

// The source line under the centre of target line i of a stretch from s
// lines to d, (2i + 1) * s / (2d) rounded down, for i = first, first + 1, ...
// (first >= 0), one step a line without a division.
FloorStepper CentreSteps(int64_t first, int s, int d) {
  return FloorStepper((2 * first + 1) * s, 2 * int64_t{d}, 2 * int64_t{s});
}

}  // namespace

bool GatherPathAvailable(GatherPath path) {
  switch (path) {
    case GatherPath::Scalar: return true;
#if defined(__x86_64__) || defined(__i386__)
    case GatherPath::Avx2: return __builtin_cpu_supports("avx2");
    case GatherPath::Avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#else
    default: return false;
#endif
  }
  return false;
}

GatherPath BestGatherPath() {
  static const GatherPath best = GatherPathAvailable(GatherPath::Avx512) ? GatherPath::Avx512
                                 : GatherPathAvailable(GatherPath::Avx2) ? GatherPath::Avx2
                                                                         : GatherPath::Scalar;
  return best;
}

ColumnGather::ColumnGather(std::vector<int> cols, int row_width, GatherPath path)
    : cols_(std::move(cols)), path_(GatherPathAvailable(path) ? path : GatherPath::Scalar) {
  // The smallest window that holds every step's columns: fewer loads and
  // permutes a step.
  int spread = 0;
  for (size_t i = 0; i + 8 <= cols_.size(); i += 8) spread = std::max(spread, cols_[i + 7] - cols_[i]);
  for (int w = 8; w <= WidestWindow(path_); w *= 2)
    if (spread < w) {
      window_ = w;
      break;
    }
  if (window_ == 0) return;
  // The columns never decrease, so once a step's window runs past the row
  // every later one does.
  while (vector_end_ + 8 <= cols_.size() && cols_[vector_end_] + window_ <= row_width) vector_end_ += 8;
}

void ColumnGather::Row(uint32_t* out, const uint32_t* row) const {
  const int* cols = cols_.data();
  const size_t n = cols_.size(), end = vector_end_;
#if defined(__x86_64__) || defined(__i386__)
  if (path_ == GatherPath::Avx512) {
    switch (window_) {
      case 8: return GatherAvx512<8>(out, row, cols, n, end);
      case 16: return GatherAvx512<16>(out, row, cols, n, end);
      case 32: return GatherAvx512<32>(out, row, cols, n, end);
      case 64: return GatherAvx512<64>(out, row, cols, n, end);
      default: break;
    }
  } else if (path_ == GatherPath::Avx2) {
    switch (window_) {
      case 8: return GatherAvx2<8>(out, row, cols, n, end);
      case 16: return GatherAvx2<16>(out, row, cols, n, end);
      case 32: return GatherAvx2<32>(out, row, cols, n, end);
      default: break;
    }
  }
#endif
  GatherScalar(out, row, cols, n);
}

namespace {

// The part of a stretch's target inside the picture; empty when nothing
// is drawn.
TRect VisiblePart(const Bitmap& to, const StretchPart& part) {
  if (part.dst_rect.IsEmpty() || part.src_rect.IsEmpty()) return {};
  return IntersectRect(part.dst_rect, WholePicture(to));
}

// Source column of each target column of `clip`: the one under the target
// pixel's centre, clamped into the source picture.
std::vector<int> SourceColumns(const StretchPart& part, const TRect& clip) {
  std::vector<int> cols(static_cast<size_t>(std::max(clip.Width(), 0)));
  if (cols.empty()) return cols;
  FloorStepper column = CentreSteps(clip.Left - part.dst_rect.Left, part.src_rect.Width(), part.dst_rect.Width());
  for (int& sx : cols) {
    sx = static_cast<int>(std::clamp<int64_t>(part.src_rect.Left + column.q, 0, part.from->width() - 1));
    column.Step();
  }
  return cols;
}

// One part of a stretch with its column table and gathering settled, drawn
// a row at a time.
class PlannedStretch {
 public:
  PlannedStretch(const Bitmap& to, const StretchPart& part)
      : part_(part),
        clip_(VisiblePart(to, part)),
        bpp_(static_cast<size_t>(BytesPerPixel(to))),
        gather_(SourceColumns(part, clip_), part.from->width()) {
    // Columns taken one for one (only the rows are scaled, or none) copy
    // whole rows.
    const std::vector<int>& cols = gather_.Columns();
    same_columns_ = static_cast<size_t>(BytesPerPixel(*part.from)) == bpp_;
    for (size_t i = 1; same_columns_ && i < cols.size(); ++i) same_columns_ = cols[i] == cols[i - 1] + 1;
  }

  const TRect& Clip() const { return clip_; }

  // Where a band's walk down the rows stands: the source row under the next
  // target row, and the source row the target row above took.
  struct Cursor {
    FloorStepper line;
    int last_sy = -1;
  };
  // A cursor at target row `y`; a band starts afresh, so the pixels do not
  // depend on the cut.
  Cursor CursorAt(int y) const {
    return {CentreSteps(y - part_.dst_rect.Top, part_.src_rect.Height(), part_.dst_rect.Height())};
  }

  // Draws the row the cursor stands at, `y`, and moves it on.
  void DrawRow(Bitmap& to, int y, Cursor& at) const {
    const Bitmap& from = *part_.from;
    const int sy = static_cast<int>(std::clamp<int64_t>(part_.src_rect.Top + at.line.q, 0, from.height() - 1));
    at.line.Step();
    const size_t left = static_cast<size_t>(clip_.Left) * bpp_, bytes = static_cast<size_t>(clip_.Width()) * bpp_;
    if (sy == at.last_sy) {
      // Same source row as the line above: repeat it.
      std::memcpy(to.row(y) + left, to.row(y - 1) + left, bytes);
      return;
    }
    at.last_sy = sy;
    const std::vector<int>& cols = gather_.Columns();
    if (same_columns_) {
      // Squeezed rows skip source rows, and each row the copy reads starts
      // a stream of its own that the processor fetches ahead only once it
      // sees it: the next one is fetched while this one is copied.
      const int next = static_cast<int>(std::clamp<int64_t>(part_.src_rect.Top + at.line.q, 0, from.height() - 1));
      if (next != sy + 1 && next != sy) {
        const uint8_t* ahead = from.row(next) + static_cast<size_t>(cols[0]) * bpp_;
        for (size_t k = 0; k < bytes; k += 64) __builtin_prefetch(ahead + k, 0, 2);
      }
      std::memcpy(to.row(y) + left, from.row(sy) + static_cast<size_t>(cols[0]) * bpp_, bytes);
    } else if (bpp_ == 4) {
      gather_.Row(to.row32(y) + clip_.Left, from.row32(sy));
    } else {
      const uint8_t* s = from.row(sy);
      uint8_t* d = to.row(y) + left;
      for (size_t i = 0; i < cols.size(); ++i) std::memcpy(d + i * bpp_, s + static_cast<size_t>(cols[i]) * bpp_, bpp_);
    }
  }

 private:
  StretchPart part_;
  TRect clip_;
  size_t bpp_;
  ColumnGather gather_;
  bool same_columns_ = false;
};

}  // namespace

void StretchPixels(Bitmap& to, const TRect& dst_rect, const Bitmap& from, const TRect& src_rect, RowPool* pool) {
  const StretchPart part{dst_rect, &from, src_rect};
  StretchPixels(to, std::span(&part, 1), pool);
}

void StretchPixels(Bitmap& to, std::span<const StretchPart> parts, RowPool* pool) {
  std::vector<PlannedStretch> plans;
  plans.reserve(parts.size());
  TRect rows{};  // what the parts cover together
  for (const StretchPart& part : parts) {
    PlannedStretch plan(to, part);
    if (plan.Clip().IsEmpty()) continue;
    rows = UnionRect(rows, plan.Clip());
    plans.push_back(std::move(plan));
  }
  if (plans.empty()) return;
  // Each row is written from left to right, as the memory fetches ahead
  // best; the parts do not overlap, so their order leaves the pixels alone.
  std::sort(plans.begin(), plans.end(),
            [](const PlannedStretch& a, const PlannedStretch& b) { return a.Clip().Left < b.Clip().Left; });
  ForRowBands(
      pool, rows.Height(),
      [&](int first, int last) {
        const int top = rows.Top + first, bottom = rows.Top + last;
        std::vector<PlannedStretch::Cursor> cursors;
        cursors.reserve(plans.size());
        for (const PlannedStretch& plan : plans) cursors.push_back(plan.CursorAt(std::max(top, plan.Clip().Top)));
        for (int y = top; y < bottom; ++y)
          for (size_t p = 0; p < plans.size(); ++p)
            if (y >= plans[p].Clip().Top && y < plans[p].Clip().Bottom) plans[p].DrawRow(to, y, cursors[p]);
      },
      RowsABand(rows.Width()));
}

int64_t RoundedRatio(int64_t a, int64_t n, int64_t d) {
  const int64_t p = a * n;
  int64_t q = p / d;
  const int64_t r2 = 2 * (p % d);
  // Compares twice the remainder with d to find the half: 5 / 2 stays at 2 because 2 is even,
  // while 7 / 2 goes from 3 up to 4. The product a * n must fit in 64 bits.
  if (r2 > d || (r2 == d && (q & 1))) ++q;
  return q;
}

Bitmap Mirrored(const Bitmap& picture, bool horizontal) {
  Bitmap out(picture.width(), picture.height(), picture.format());
  const int w = picture.width(), h = picture.height();
  const int bpp = BytesPerPixel(picture);
  for (int y = 0; y < h; ++y) {
    if (!horizontal) {
      // Whole rows move here, so the pixel size does not matter; the horizontal branches move
      // single pixels and need whole-byte formats.
      std::memcpy(out.row(y), picture.row(h - 1 - y), picture.stride());
    } else if (bpp == 4) {
      const uint32_t* s = picture.row32(y);
      uint32_t* d = out.row32(y);
      for (int x = 0; x < w; ++x) d[x] = s[w - 1 - x];
    } else {
      const uint8_t* s = picture.row(y);
      uint8_t* d = out.row(y);
      for (int x = 0; x < w; ++x) std::memcpy(d + x * bpp, s + (w - 1 - x) * bpp, bpp);
    }
  }
  return out;
}

void AddShade(Bitmap& picture, const TRect& r, const int* shades, bool by_column) {
  const TRect c = IntersectRect(r, WholePicture(picture));
  if (c.IsEmpty() || BytesPerPixel(picture) != 4) return;
  // Saturating add per channel; a table per shade value keeps it a lookup.
  auto add = [](uint32_t p, int delta) {
    uint32_t out = p & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const int v = std::clamp(static_cast<int>((p >> shift) & 0xFF) + delta, 0, 255);
      out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
  };
  for (int y = c.Top; y < c.Bottom; ++y) {
    uint32_t* row = picture.row32(y);
    for (int x = c.Left; x < c.Right; ++x) {
      // Indexed from r, not from the clipped c, so a shade stays with its place when r runs off
      // the picture: with r.Left = -5, column 0 uses shades[5].
      const int delta = by_column ? shades[x - r.Left] : shades[y - r.Top];
      row[x] = add(row[x], delta);
    }
  }
}

}  // namespace diascope
