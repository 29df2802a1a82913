#include "transitions/pixel_ops.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace diascope {

using platform::Bitmap;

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

void GatherRowScalar(uint32_t* out, const uint32_t* row, const int* cols, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = row[cols[i]];
}

#if defined(__x86_64__) || defined(__i386__)
// Eight target pixels a step from the 16 (or, squeezed harder, 32) source
// pixels that start at the first one's column: in-register permutes and
// selects, where a gather instruction would load every pixel on its own.
// Steps whose columns spread wider or run past the row take the plain loop.
__attribute__((target("avx2"))) void GatherRowAvx2(uint32_t* out, const uint32_t* row, int row_width, const int* cols,
                                                   size_t n) {
  const __m256i seven = _mm256_set1_epi32(7), fifteen = _mm256_set1_epi32(15), twenty_three = _mm256_set1_epi32(23);
  const __m256i past16 = _mm256_set1_epi32(~15), past32 = _mm256_set1_epi32(~31);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const int base = cols[i];
    const __m256i idx =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + i)), _mm256_set1_epi32(base));
    __m256i r;
    const __m256i* at = reinterpret_cast<const __m256i*>(row + base);
    if (base >= 0 && base + 16 <= row_width && _mm256_testz_si256(idx, past16)) {
      // The permutes use the low three bits of each index.
      const __m256i a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at), idx);
      const __m256i b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 1), idx);
      r = _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi32(idx, seven));
    } else if (base >= 0 && base + 32 <= row_width && _mm256_testz_si256(idx, past32)) {
      const __m256i a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at), idx);
      const __m256i b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 1), idx);
      const __m256i c = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 2), idx);
      const __m256i d = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 3), idx);
      const __m256i low = _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi32(idx, seven));
      const __m256i high = _mm256_blendv_epi8(c, d, _mm256_cmpgt_epi32(idx, twenty_three));
      r = _mm256_blendv_epi8(low, high, _mm256_cmpgt_epi32(idx, fifteen));
    } else {
      GatherRowScalar(out + i, row, cols + i, 8);
      continue;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r);
  }
  GatherRowScalar(out + i, row, cols + i, n - i);
}
#endif

// One target row of a stretch: each pixel from its source column.
void GatherRow(uint32_t* out, const uint32_t* row, int row_width, const int* cols, size_t n) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    GatherRowAvx2(out, row, row_width, cols, n);
    return;
  }
#endif
  GatherRowScalar(out, row, cols, n);
}

}  // namespace

void StretchPixels(Bitmap& to, const TRect& dst_rect, const Bitmap& from, const TRect& src_rect, RowPool* pool) {
  if (dst_rect.IsEmpty() || src_rect.IsEmpty()) return;
  const TRect clip = IntersectRect(dst_rect, WholePicture(to));
  if (clip.IsEmpty()) return;
  const int dw = dst_rect.Width(), dh = dst_rect.Height();
  const int sw = src_rect.Width(), sh = src_rect.Height();
  // Source column of each target column: the one under the target pixel's
  // centre, clamped into the source picture.
  std::vector<int> cols(static_cast<size_t>(clip.Width()));
  for (int x = clip.Left; x < clip.Right; ++x) {
    const int64_t i = x - dst_rect.Left;
    int sx = src_rect.Left + static_cast<int>(((2 * i + 1) * sw) / (2 * static_cast<int64_t>(dw)));
    cols[static_cast<size_t>(x - clip.Left)] = std::clamp(sx, 0, from.width() - 1);
  }
  const int bpp = BytesPerPixel(to);
  // Columns taken one for one (only the rows are scaled) copy whole rows.
  bool same_columns = BytesPerPixel(from) == bpp;
  for (size_t i = 1; same_columns && i < cols.size(); ++i) same_columns = cols[i] == cols[i - 1] + 1;
  // Rows are independent; a band starts afresh, so the pixels do not depend
  // on the cut.
  ForRowBands(
      pool, clip.Height(),
      [&](int first, int last) {
        int last_sy = -1;
        for (int y = clip.Top + first; y < clip.Top + last; ++y) {
          const int64_t j = y - dst_rect.Top;
          int sy = src_rect.Top + static_cast<int>(((2 * j + 1) * sh) / (2 * static_cast<int64_t>(dh)));
          sy = std::clamp(sy, 0, from.height() - 1);
          if (sy == last_sy) {
            // Same source row as the line above: repeat it.
            std::memcpy(to.row(y) + static_cast<size_t>(clip.Left) * bpp,
                        to.row(y - 1) + static_cast<size_t>(clip.Left) * bpp, static_cast<size_t>(clip.Width()) * bpp);
            continue;
          }
          last_sy = sy;
          if (same_columns) {
            std::memcpy(to.row(y) + static_cast<size_t>(clip.Left) * bpp,
                        from.row(sy) + static_cast<size_t>(cols[0]) * bpp, static_cast<size_t>(clip.Width()) * bpp);
          } else if (bpp == 4) {
            GatherRow(to.row32(y) + clip.Left, from.row32(sy), from.width(), cols.data(), cols.size());
          } else {
            const uint8_t* s = from.row(sy);
            uint8_t* d = to.row(y) + static_cast<size_t>(clip.Left) * bpp;
            for (size_t i = 0; i < cols.size(); ++i)
              std::memcpy(d + i * bpp, s + static_cast<size_t>(cols[i]) * bpp, bpp);
          }
        }
      },
      RowsABand(clip.Width()));
}

int64_t RoundedRatio(int64_t a, int64_t n, int64_t d) {
  const int64_t p = a * n;
  int64_t q = p / d;
  const int64_t r2 = 2 * (p % d);
  if (r2 > d || (r2 == d && (q & 1))) ++q;
  return q;
}

Bitmap Mirrored(const Bitmap& picture, bool horizontal) {
  Bitmap out(picture.width(), picture.height(), picture.format());
  const int w = picture.width(), h = picture.height();
  const int bpp = BytesPerPixel(picture);
  for (int y = 0; y < h; ++y) {
    if (!horizontal) {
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
      const int delta = by_column ? shades[x - r.Left] : shades[y - r.Top];
      row[x] = add(row[x], delta);
    }
  }
}

}  // namespace diascope
